/*
 * Copies decoded pictures into a QImage of its own and paints it centred under a caption box and,
 * when selected, a frame. The setters store their value and call update(), so drawing happens only
 * in paintEvent, from the stored members. A left click changes nothing here: it emits the view's
 * index, and the owner answers through SetSelected.
 */
#include "reference/viewer/playback_view.h"

#include <cstring>

#include <QMouseEvent>
#include <QPainter>

namespace dvr::viewer {

namespace {

const QColor kBackground(24, 24, 28);
const QColor kFrame(255, 210, 0);
const QColor kTextBox(0, 0, 0, 153);
constexpr int kMargin = 4;

}  // namespace

PlaybackView::PlaybackView(int index, QWidget* parent) : QWidget(parent), index_(index) {
  setMinimumSize(160, 120);
  // paintEvent fills the whole rectangle first, so Qt need not erase the background; without that
  // fill, old pixels would stay.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlaybackView::SetTitle(const QString& title) {
  title_ = title;
  update();
}

void PlaybackView::SetSelected(bool selected) {
  selected_ = selected;
  update();
}

void PlaybackView::ShowPicture(const host::Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return;
  if (image_.width() != picture.width || image_.height() != picture.height) {
    image_ = QImage(picture.width, picture.height, QImage::Format_RGB32);
  }
  // Pixels are read as packed 4-byte rows, so the buffer must hold width * height * 4 bytes. Rows
  // are copied singly because QImage has its own line layout.
  const auto row_bytes = static_cast<std::size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image_.scanLine(y), picture.pixels.data() + static_cast<std::size_t>(y) * row_bytes, row_bytes);
  }
  ++shown_;
  update();
}

void PlaybackView::SetTime(const QDateTime& time) {
  // The window calls this on every timer tick; an unchanged time costs no repaint.
  if (time == time_) return;
  time_ = time;
  update();
}

void PlaybackView::Clear() {
  image_ = QImage();
  time_ = QDateTime();
  shown_ = 0;
  update();
}

QString PlaybackView::caption() const {
  return time_.isValid() ? QString("%1  %2").arg(title_, time_.toString("yyyy-MM-dd HH:mm:ss")) : title_;
}

void PlaybackView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  if (!image_.isNull()) {
    // A 640x360 picture in a 328x248 view has 320x240 to fill, becomes 320x180 and is drawn at (4,
    // 34).
    const QSize shown = image_.size().scaled(size() - QSize(2 * kMargin, 2 * kMargin), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
  }
  const QString text = caption();
  if (!text.isEmpty()) {
    const QFontMetrics metrics = painter.fontMetrics();
    painter.fillRect(QRect(kMargin, kMargin, metrics.horizontalAdvance(text) + 2 * kMargin, metrics.height() + kMargin),
                     kTextBox);
    painter.setPen(Qt::white);
    painter.drawText(2 * kMargin, kMargin + metrics.ascent() + kMargin / 2, text);
  }
  if (selected_) {
    painter.setPen(QPen(kFrame, 2));
    // The 2-pixel pen is centred on the outline, so the inset of 1 keeps the frame inside the
    // widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void PlaybackView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit selected(index_);
}

}  // namespace dvr::viewer
