/*
 * Paints the newest picture of one feed with its texts, and turns mouse, drag and menu events into
 * signals that carry the tile's index. ShowNewest sets picture_ and image_, which both refer to a
 * buffer the tile does not own, so it has to be called again whenever the feed takes another
 * picture. Painting, clicks and ShownPicture all go through ShownRegion and so agree on which part
 * is visible. Changes that affect the needed picture size end in AskScale, which signals only when
 * the wanted scale differs from the last one asked.
 */
#include "reference/viewer/live_tile.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QWidgetAction>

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
constexpr int kSplitSide = 2;  // a split recorder's output is two channels wide and two high
constexpr int kFullVolume = 100;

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

// The whole numbers of a drag's text, nullopt unless there are count of them.
std::optional<QList<int>> Numbers(const QMimeData& data, const char* format, qsizetype count) {
  if (!data.hasFormat(format)) return std::nullopt;
  const QList<QByteArray> words = data.data(format).split(' ');
  // Two spaces in a row produce an empty word, so "3  1" counts as three words and is refused.
  if (words.size() != count) return std::nullopt;
  QList<int> numbers;
  for (const QByteArray& word : words) {
    bool ok = false;
    numbers << word.toInt(&ok);
    if (!ok) return std::nullopt;
  }
  return numbers;
}

}  // namespace

// Device 3, channel 2 becomes the text "3 2", the form ReadSourceDrag parses. The caller owns the
// result until a QDrag takes it over.
QMimeData* MakeSourceDrag(const TileSource& source) {
  auto* data = new QMimeData;
  data->setData(kSourceDragFormat, QByteArray::number(source.device) + ' ' + QByteArray::number(source.channel));
  return data;
}

std::optional<TileSource> ReadSourceDrag(const QMimeData& data) {
  const std::optional<QList<int>> numbers = Numbers(data, kSourceDragFormat, 2);
  // Channel 0 is valid and device 0 is not, so "3 0" is accepted and "0 1" refused.
  if (!numbers || (*numbers)[0] <= 0 || (*numbers)[1] < 0) return std::nullopt;
  return TileSource{(*numbers)[0], (*numbers)[1]};
}

QMimeData* MakeTileDrag(int index) {
  auto* data = new QMimeData;
  data->setData(kTileDragFormat, QByteArray::number(index));
  return data;
}

std::optional<int> ReadTileDrag(const QMimeData& data) {
  const std::optional<QList<int>> numbers = Numbers(data, kTileDragFormat, 1);
  if (!numbers || (*numbers)[0] < 0) return std::nullopt;
  return (*numbers)[0];
}

LiveTile::LiveTile(int index, QWidget* parent)
    : QWidget(parent), index_(index), sound_button_(new QToolButton(this)), volume_slider_(new QSlider(Qt::Horizontal)) {
  setMinimumSize(80, 60);
  // paintEvent fills the whole rectangle first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  setAcceptDrops(true);
  sound_button_->setObjectName("tile-sound");
  sound_button_->setText(tr("Sound"));
  sound_button_->setToolTip(tr("Sound on or off; the arrow sets the volume"));
  sound_button_->setCheckable(true);
  sound_button_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(sound_button_);
  auto* volume = new QWidgetAction(menu);
  volume_slider_->setObjectName("tile-volume");
  volume_slider_->setRange(0, kFullVolume);
  volume_slider_->setValue(kFullVolume);
  volume_slider_->setMinimumWidth(120);
  volume_slider_->setToolTip(tr("Volume, %"));
  // The slider was created without a parent; the action takes ownership of it here.
  volume->setDefaultWidget(volume_slider_);
  menu->addAction(volume);
  sound_button_->setMenu(menu);
  sound_button_->hide();
  // setChecked does not emit clicked, but setValue does emit valueChanged when the value changes.
  connect(sound_button_, &QToolButton::clicked, this, [this](bool on) { emit soundToggled(index_, on); });
  connect(volume_slider_, &QSlider::valueChanged, this, [this](int percent) { emit volumeChanged(index_, percent); });
}

void LiveTile::SetFeed(LiveFeed* feed, int channel) {
  feed_ = feed;
  channel_ = channel;
  // The old picture lies in the previous feed's buffer, so the pointer and the image over it are
  // dropped before the new feed is read.
  picture_ = nullptr;
  image_ = QImage();
  snapshot_waiting_ = false;
  // WantedScale never returns 0, so the new feed's first picture leads to a request even when the
  // same scale was last asked of the old feed.
  asked_scale_ = 0;
  sound_button_->setVisible(feed != nullptr);
  ShowNewest();  // what the connection showed last, at once
  update();
}

void LiveTile::SetSound(bool heard, int volume) {
  // The blockers keep a value set by the program from going out again as volumeChanged, as if the
  // user had moved the slider.
  const QSignalBlocker button(sound_button_);
  const QSignalBlocker slider(volume_slider_);
  sound_button_->setChecked(heard);
  volume_slider_->setValue(volume);
}

bool LiveTile::ShowsQuarter() const {
  return channel_ > 0 && feed_ != nullptr && feed_->split_recorder && feed_->recorder_view == 0;
}

// Gives the whole picture for channel 0 and for feeds that are not split recorders. On the split
// output, channels run left to right and then down: channel 3 of a 704 x 576 picture is column 0,
// row 1, so the region starts at 0, 288 and measures 352 x 288. An empty rectangle means the
// output does not show the channel.
QRect LiveTile::RegionOf(int width, int height) const {
  if (channel_ == 0 || feed_ == nullptr || !feed_->split_recorder) return {0, 0, width, height};
  if (channel_ > kSplitRecorderChannels) return {};
  if (feed_->recorder_view == channel_) return {0, 0, width, height};
  if (feed_->recorder_view != 0) return {};
  const int column = (channel_ - 1) % kSplitSide;
  const int row = (channel_ - 1) / kSplitSide;
  return {column * width / kSplitSide, row * height / kSplitSide, width / kSplitSide, height / kSplitSide};
}

QRect LiveTile::ShownRegion() const {
  return picture_ == nullptr ? QRect() : RegionOf(picture_->width, picture_->height);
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
  // Compares the whole picture rather than the shown region, so a tile showing a quarter counts as
  // full size when the split output itself is.
  return picture_ != nullptr && feed_ != nullptr && picture_->width == feed_->full_width &&
         picture_->height == feed_->full_height;
}

int LiveTile::WantedScale() const {
  // Tested before visibility, so a hidden tile with a waiting snapshot still asks for the full
  // size. An unknown full size also gives 1, as there is nothing to calculate from.
  if (feed_ == nullptr || feed_->full_width <= 0 || feed_->full_height <= 0 || enlarged_ || snapshot_waiting_) return 1;
  if (!isVisible()) return kScaleDenominators.front();
  // A quarter of the split output is shown at the tile's size.
  const int parts = ShowsQuarter() ? kSplitSide : 1;
  const QSize full(feed_->full_width, feed_->full_height);
  const QSize shown = (full / parts).scaled((QSizeF(size()) * devicePixelRatioF()).toSize(), Qt::KeepAspectRatio);
  // Denominators run from 8 down, so the first one that covers the shown size on both axes gives
  // the smallest picture that need not be enlarged. For a 704 x 576 feed shown at 176 x 144 device
  // pixels, 8 gives 88 x 72 and fails, while 4 gives 176 x 144 and is taken. If the same area
  // shows a quarter of the split output, 4 leaves only 88 x 72 for the quarter, so 2 is taken.
  for (const int denominator : kScaleDenominators) {
    // The engine rounds a scaled size up.
    if ((full.width() + denominator - 1) / denominator / parts >= shown.width() &&
        (full.height() + denominator - 1) / denominator / parts >= shown.height()) {
      return denominator;
    }
  }
  return 1;
}

void LiveTile::AskScale() {
  if (feed_ == nullptr || picture_ == nullptr) return;  // asked once pictures come
  const int wanted = WantedScale();
  if (wanted == asked_scale_) return;
  // Stored before the signal goes out, so a slot that leads back here finds the request already
  // made.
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

void LiveTile::ShowNewest() {
  if (feed_ == nullptr || feed_->newest() == nullptr) return;
  const host::Picture* picture = feed_->newest();
  // Checked for each picture, because the recorder's view can change from one picture to the next.
  if (RegionOf(picture->width, picture->height).isEmpty()) {
    picture_ = nullptr;  // the recorder's output shows another channel alone
    image_ = QImage();
    update();
    return;
  }
  picture_ = picture;
  // A view of the mailbox's buffer: it stays as it is until the feed takes the next.
  image_ = QImage(picture->pixels.data(), picture->width, picture->height, picture->width * 4, QImage::Format_RGB32);
  AskScale();
  // Cleared by paintEvent, so repaints caused by focus or resizing do not count the same picture
  // again.
  unpainted_ = true;
  update();
}

QString LiveTile::TitleLine() const {
  if (picture_ == nullptr) return {};
  if (!ShowsQuarter()) return Line(picture_->texts.overlay_2);
  // The split output's titles come in channel order, each ended by a carriage return.
  const QStringList titles = QString::fromStdString(picture_->texts.overlay_2).split('\r');
  // value() returns an empty string past the end of the list, so missing titles do no harm. With
  // "Door\rYard\r", channel 2 reads "Yard" and channel 3 the empty piece after the last return.
  return titles.value(channel_ - 1).trimmed();
}

QStringList LiveTile::OverlayLines() const {
  if (picture_ == nullptr) return {};
  return {Line(picture_->texts.first), Line(picture_->texts.overlay_1), TitleLine()};
}

// Copies the pixels, so the result stays valid after the feed moves on to another picture. The
// rows are packed without the rest of the source row between them, and the title text is narrowed
// to the one this tile shows.
std::optional<host::Picture> LiveTile::ShownPicture() const {
  const QRect region = ShownRegion();
  if (region.isEmpty()) return std::nullopt;
  host::Picture shown;
  shown.width = region.width();
  shown.height = region.height();
  shown.texts = picture_->texts;
  shown.texts.overlay_2 = TitleLine().toStdString();
  constexpr int kBytesPerPixel = 4;
  const auto row_bytes = static_cast<std::size_t>(region.width()) * kBytesPerPixel;
  shown.pixels.resize(row_bytes * static_cast<std::size_t>(region.height()));
  for (int row = 0; row < region.height(); ++row) {
    // The source offset steps by the full picture width, the target offset by the region's. For a
    // region starting at 352, 288 in a 704 pixel wide picture, row 0 begins at byte (288 * 704 +
    // 352) * 4 = 812416.
    const std::size_t from = (static_cast<std::size_t>(region.top() + row) * static_cast<std::size_t>(picture_->width) +
                              static_cast<std::size_t>(region.left())) * kBytesPerPixel;
    std::memcpy(shown.pixels.data() + row_bytes * static_cast<std::size_t>(row), picture_->pixels.data() + from, row_bytes);
  }
  return shown;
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
    painter.drawImage(target, image_, ShownRegion());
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
    // On the left the first text already holds the line above the date, so the title goes one line
    // higher; on the right that line is free. Positions are fixed, so an empty text leaves a gap
    // and does not move the others.
    DrawText(painter, TitleLine(), left ? target.left() + kMargin : target.right() - kMargin,
             left ? bottom - 2 * line : bottom - line, !left);
  }
  // Drawn after the picture so that the strip lies on top of it, and also shown when there is only
  // a caption.
  if (!status_.isEmpty()) {
    const int strip = painter.fontMetrics().height() + 2 * kBoxPadding;
    painter.fillRect(0, 0, width(), strip, kTextBox);
    painter.setPen(QColor(230, 230, 120));
    painter.drawText(QRect(kMargin, 0, width() - 2 * kMargin, strip), Qt::AlignVCenter | Qt::AlignLeft, status_);
  }
  if (hasFocus()) {
    painter.setPen(QPen(QColor(80, 160, 255), 2));
    // The two pixel pen is centred on the outline, so the rectangle is moved in by one to keep the
    // frame inside the tile.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

// Centres the largest rectangle with the region's aspect: a 640 x 480 region in a 400 x 240 tile
// becomes 320 x 240 at 40, 0. Without a picture the region's size is 0 x 0, for which
// QSize::scaled returns the tile's size, so callers must test picture_ themselves.
QRect LiveTile::PictureRect() const {
  const QSize shown = ShownRegion().size().scaled(size(), Qt::KeepAspectRatio);
  return {QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

void LiveTile::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(index_); }

void LiveTile::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  emit selected(index_);
  const QRect target = PictureRect();
  const QRect region = ShownRegion();
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) press_position_ = at;
  if (picture_ != nullptr && event->button() == Qt::LeftButton && target.contains(at) && !target.isEmpty()) {
    // Maps the click from painted pixels to pixels of the shown region, counted from the region's
    // corner and at the scale the picture was delivered in. With a 352 pixel wide region painted
    // 176 wide, a click 50 pixels in gives x 100.
    emit pictureClicked(index_, (at.x() - target.left()) * region.width() / target.width(),
                        (at.y() - target.top()) * region.height() / target.height());
  }
  update();
}

void LiveTile::mouseMoveEvent(QMouseEvent* event) {
  // Below the platform's drag distance the movement still counts as part of a click.
  if (!press_position_ || (event->buttons() & Qt::LeftButton) == 0 ||
      (event->position().toPoint() - *press_position_).manhattanLength() < QApplication::startDragDistance()) {
    return;
  }
  // Reset before exec, which runs its own event loop until the drop, so one press starts at most
  // one drag.
  press_position_.reset();
  auto* drag = new QDrag(this);
  drag->setMimeData(DragData());
  drag->setPixmap(grab().scaledToWidth(std::min(width(), 160)));
  drag->exec(Qt::MoveAction);
}

bool LiveTile::AcceptsDrag(const QMimeData& data) const {
  if (ReadSourceDrag(data)) return true;
  const std::optional<int> from = ReadTileDrag(data);
  // A tile dropped onto itself would have nothing to swap, so its own index is refused.
  return from && *from != index_;
}

void LiveTile::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData() != nullptr && AcceptsDrag(*event->mimeData())) event->acceptProposedAction();
}

void LiveTile::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData() != nullptr && AcceptsDrag(*event->mimeData())) event->acceptProposedAction();
}

void LiveTile::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || !AcceptsDrag(*data)) return;
  event->acceptProposedAction();
  if (const std::optional<TileSource> source = ReadSourceDrag(*data)) {
    emit sourceDropped(index_, *source);
  } else if (const std::optional<int> from = ReadTileDrag(*data)) {
    emit tileDropped(*from, index_);
  }
}

void LiveTile::contextMenuEvent(QContextMenuEvent* event) { emit menuRequested(index_, event->globalPos()); }

void LiveTile::resizeEvent(QResizeEvent*) {
  // The button is in no layout, so it is sized and placed by hand in the top right corner at each
  // resize.
  sound_button_->adjustSize();
  sound_button_->move(width() - sound_button_->width() - kMargin, kMargin);
  AskScale();
}

// Asked once the grid has shown and hidden what it rearranges.
void LiveTile::showEvent(QShowEvent*) { QMetaObject::invokeMethod(this, &LiveTile::AskScale, Qt::QueuedConnection); }

// Queued like the call in showEvent, so isVisible() is read after the code that hid the tile has
// returned to the event loop. Qt discards the call if the tile is destroyed first.
void LiveTile::hideEvent(QHideEvent*) { QMetaObject::invokeMethod(this, &LiveTile::AskScale, Qt::QueuedConnection); }

}  // namespace dvr::viewer
