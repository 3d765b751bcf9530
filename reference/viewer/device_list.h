// The window's device list: a row per device of the address book and, below
// a split recorder, a row per channel. A row dragged onto a tile of the grid
// shows its device or channel there.
#pragma once

#include <QListWidget>

namespace dvr::viewer {

// The item data roles of a row: the device's address book id, and the
// recorder channel (0: the whole device).
inline constexpr int kDeviceRole = Qt::UserRole;
inline constexpr int kChannelRole = Qt::UserRole + 1;

class DeviceList : public QListWidget {
  Q_OBJECT

 public:
  explicit DeviceList(QWidget* parent = nullptr);

 protected:
  QStringList mimeTypes() const override;
  // What a drag of the first of items carries (see MakeSourceDrag).
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

}  // namespace dvr::viewer
