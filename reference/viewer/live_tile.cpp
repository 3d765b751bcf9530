#include "reference/viewer/live_tile.h"

#include <algorithm>
#include <array>

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>

#include "dvr_records.h"
#include "reference/host/snapshot_png.h"

namespace dvr::viewer {

namespace {

constexpr int kMargin = 4;
constexpr int kBoxPadding = 2;
constexpr int kTextPixels = 12;
const QColor kBackground(24, 24, 28);
const QColor kTextBox(0, 0, 0, 153);
// The engine's picture scales, smallest picture first.
constexpr std::array<int, 3> kScaleDenominators = {8, 4, 2};

// text on a dark box; its top left corner at (x, y), or its top right corner
// there when right_aligned.
void DrawText(QPainter& painter, const QString& text, int x, int y, bool right_aligned) {
  if (text.isEmpty()) return;
  const QFontMetrics metrics = painter.fontMetrics();
  const int width = metrics.horizontalAdvance(text);
  const int left = right_aligned ? x - width : x;
  painter.fillRect(left - kBoxPadding, y - kBoxPadding, width + 2 * kBoxPadding, metrics.height() + 2 * kBoxPadding,
                   kTextBox);
  painter.setPen(Qt::white);
  painter.drawText(left, y + metrics.ascent(), text);
}

QString Line(const std::string& text) { return QString::fromStdString(host::OneLine(text)); }

}  // namespace

LiveTile::LiveTile(int index, QWidget* parent) : QWidget(parent), index_(index) {
  setMinimumSize(80, 60);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
}

void LiveTile::SetFeed(LiveFeed* feed) {
  feed_ = feed;
  picture_ = nullptr;
  image_ = QImage();
  snapshot_waiting_ = false;
  asked_scale_ = 0;
  update();
}

void LiveTile::SetEnlarged(bool enlarged) {
  enlarged_ = enlarged;
  AskScale();
}

void LiveTile::SetSnapshotWaiting(bool waiting) {
  snapshot_waiting_ = waiting;
  AskScale();
}

bool LiveTile::PictureIsFullSize() const {
  return picture_ != nullptr && feed_ != nullptr && picture_->width == feed_->full_width &&
         picture_->height == feed_->full_height;
}

int LiveTile::WantedScale() const {
  if (feed_ == nullptr || feed_->full_width <= 0 || feed_->full_height <= 0 || enlarged_ || snapshot_waiting_) return 1;
  if (!isVisible()) return kScaleDenominators.front();
  const QSize full(feed_->full_width, feed_->full_height);
  const QSize shown = full.scaled((QSizeF(size()) * devicePixelRatioF()).toSize(), Qt::KeepAspectRatio);
  for (const int denominator : kScaleDenominators) {
    // The engine rounds a scaled size up.
    if ((full.width() + denominator - 1) / denominator >= shown.width() &&
        (full.height() + denominator - 1) / denominator >= shown.height()) {
      return denominator;
    }
  }
  return 1;
}

void LiveTile::AskScale() {
  if (feed_ == nullptr || picture_ == nullptr) return;  // asked once pictures come
  const int wanted = WantedScale();
  if (wanted == asked_scale_) return;
  asked_scale_ = wanted;
  emit scaleWanted(index_, wanted);
}

void LiveTile::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void LiveTile::SetStatus(const QString& status) {
  status_ = status;
  update();
}

void LiveTile::TakePicture() {
  if (feed_ == nullptr) return;
  if (const host::Picture* picture = feed_->mailbox().Take()) {
    picture_ = picture;
    // A view of the mailbox's buffer: it stays as it is until the next Take.
    image_ = QImage(picture->pixels.data(), picture->width, picture->height, picture->width * 4, QImage::Format_RGB32);
    feed_->full_width = std::max(feed_->full_width, picture->width);
    feed_->full_height = std::max(feed_->full_height, picture->height);
    AskScale();
    unpainted_ = true;
    update();
  }
}

QStringList LiveTile::OverlayLines() const {
  if (picture_ == nullptr) return {};
  return {Line(picture_->texts.first), Line(picture_->texts.overlay_1), Line(picture_->texts.overlay_2)};
}

void LiveTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kTextPixels);
  font.setBold(true);
  painter.setFont(font);
  if (picture_ == nullptr) {
    painter.setPen(QColor(160, 160, 170));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, caption_);
  } else {
    const QRect target = PictureRect();
    painter.drawImage(target, image_);
    if (unpainted_) ++painted_pictures_;
    unpainted_ = false;
    // The overlay band at the bottom of the picture: the date and time line
    // on the left, the first text above it, the title on the side its
    // position names.
    const int line = painter.fontMetrics().height() + 2 * kBoxPadding + 2;
    const int bottom = target.bottom() - kMargin - painter.fontMetrics().height();
    const bool left = picture_->texts.title_position == DVR_TITLE_POSITION_UPPER_LEFT ||
                      picture_->texts.title_position == DVR_TITLE_POSITION_LOWER_LEFT;
    DrawText(painter, Line(picture_->texts.overlay_1), target.left() + kMargin, bottom, false);
    DrawText(painter, Line(picture_->texts.first), target.left() + kMargin, bottom - line, false);
    DrawText(painter, Line(picture_->texts.overlay_2), left ? target.left() + kMargin : target.right() - kMargin,
             left ? bottom - 2 * line : bottom - line, !left);
  }
  if (!status_.isEmpty()) {
    const int strip = painter.fontMetrics().height() + 2 * kBoxPadding;
    painter.fillRect(0, 0, width(), strip, kTextBox);
    painter.setPen(QColor(230, 230, 120));
    painter.drawText(QRect(kMargin, 0, width() - 2 * kMargin, strip), Qt::AlignVCenter | Qt::AlignLeft, status_);
  }
  if (hasFocus()) {
    painter.setPen(QPen(QColor(80, 160, 255), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

QRect LiveTile::PictureRect() const {
  const QSize shown = image_.size().scaled(size(), Qt::KeepAspectRatio);
  return {QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

void LiveTile::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(index_); }

void LiveTile::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  emit selected(index_);
  const QRect target = PictureRect();
  const QPoint at = event->position().toPoint();
  if (picture_ != nullptr && event->button() == Qt::LeftButton && target.contains(at) && !target.isEmpty()) {
    emit pictureClicked(index_, (at.x() - target.left()) * picture_->width / target.width(),
                        (at.y() - target.top()) * picture_->height / target.height());
  }
  update();
}

void LiveTile::contextMenuEvent(QContextMenuEvent* event) { emit menuRequested(index_, event->globalPos()); }

void LiveTile::resizeEvent(QResizeEvent*) { AskScale(); }

// Asked once the grid has shown and hidden what it rearranges.
void LiveTile::showEvent(QShowEvent*) { QMetaObject::invokeMethod(this, &LiveTile::AskScale, Qt::QueuedConnection); }

void LiveTile::hideEvent(QHideEvent*) { QMetaObject::invokeMethod(this, &LiveTile::AskScale, Qt::QueuedConnection); }

}  // namespace dvr::viewer
