/*
 * Makes the rows drag sources only and packs the dragged row's device id and channel into the drag
 * data.
 */
#include "reference/viewer/device_list.h"

#include "reference/viewer/live_tile.h"

namespace dvr::viewer {

DeviceList::DeviceList(QWidget* parent) : QListWidget(parent) {
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

QStringList DeviceList::mimeTypes() const { return {kSourceDragFormat}; }

QMimeData* DeviceList::mimeData(const QList<QListWidgetItem*>& items) const {
  if (items.isEmpty()) return nullptr;
  const QListWidgetItem* item = items.front();
  const int device = item->data(kDeviceRole).toInt();
  // A row without a device id reads as 0; returning null keeps Qt from starting a drag.
  if (device <= 0) return nullptr;
  return MakeSourceDrag({device, item->data(kChannelRole).toInt()});
}

}  // namespace dvr::viewer
