// One channel's pictures in the playback window, scaled with their aspect
// kept, with the channel's title and the time of the picture shown. A click
// selects the view (its channel's sound plays); the selected view is framed.
#pragma once

#include <cstdint>

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

#include "reference/host/picture.h"

namespace dvr::viewer {

class PlaybackView : public QWidget {
  Q_OBJECT

 public:
  PlaybackView(int index, QWidget* parent = nullptr);

  void SetTitle(const QString& title);
  void SetSelected(bool selected);
  // Copies the picture; it is shown until the next one or Clear.
  void ShowPicture(const host::Picture& picture);
  void SetTime(const QDateTime& time);
  void Clear();
  const QImage& image() const { return image_; }
  // Pictures shown since the last Clear.
  int64_t shown() const { return shown_; }
  QString caption() const;

 signals:
  void selected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const int index_;
  QString title_;
  QDateTime time_;
  QImage image_;
  bool selected_ = false;
  int64_t shown_ = 0;
};

}  // namespace dvr::viewer
