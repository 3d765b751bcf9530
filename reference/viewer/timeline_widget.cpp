/*
 * Draws one UTC day as rows of coloured spans under a time axis and turns mouse actions into
 * times. view_start_ and view_seconds_ hold the visible part of the day in seconds from midnight;
 * XOf and TimeAt convert between that and pixels for both painting and the mouse. SetDay replaces
 * the rows and resets view and selection, so spans and cursors have to be set after it. The
 * setters only store state and request a repaint, and paintEvent draws everything from that state.
 */
#include "reference/viewer/timeline_widget.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace dvr::viewer {

namespace {

constexpr int kLabelWidth = 120;
constexpr int kAxisHeight = 20;
constexpr int kRowHeight = 30;
constexpr int kRightMargin = 6;
constexpr int kBandInset = 5;
// The band of the spans on the device, along the foot of a row so that the
// local spans above it stay visible.
constexpr int kDeviceBand = 6;
// Moves shorter than this are a click, not a drag.
constexpr int kDragPixels = 4;
constexpr int kTickSpacing = 70;
constexpr std::array kTickSeconds = {10, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
constexpr int kWheelStep = 120;
constexpr int kScrollParts = 10;

const QColor kBackground(36, 36, 40);
const QColor kTrack(52, 52, 58);
const QColor kText(220, 220, 220);
const QColor kGrid(80, 80, 88);
const QColor kCursor(255, 210, 0);
const QColor kSelection(255, 255, 255, 60);

QColor ColourOf(TimelineSpan::Kind kind) {
  switch (kind) {
    case TimelineSpan::Kind::Recorded: return {60, 170, 90};
    case TimelineSpan::Kind::Damaged: return {210, 60, 50};
    case TimelineSpan::Kind::OnDevice: return {70, 130, 220};
  }
  return {};
}

}  // namespace

TimelineWidget::TimelineWidget(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(kAxisHeight + kRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TimelineWidget::sizeHint() const {
  // Leaves room for one row even when there are none; three rows give 20 + 90 + 2 = 112 pixels.
  return {800, kAxisHeight + kRowHeight * std::max(1, rowCount()) + 2};
}

void TimelineWidget::SetDay(const QDate& day, const QStringList& rows) {
  day_ = day;
  rows_.clear();
  for (const QString& title : rows) rows_.push_back(Row{title, {}, {}});
  selection_.reset();
  view_start_ = 0;
  view_seconds_ = kDaySeconds;
  setFixedHeight(sizeHint().height());
  updateGeometry();
  update();
  emit viewChanged();
}

void TimelineWidget::SetSpans(int row, QVector<TimelineSpan> spans) {
  if (row < 0 || row >= rowCount()) return;
  rows_[row].spans = std::move(spans);
  update();
}

QVector<TimelineSpan> TimelineWidget::spans(int row) const {
  return row < 0 || row >= rowCount() ? QVector<TimelineSpan>() : rows_[row].spans;
}

void TimelineWidget::SetCursor(int row, const QDateTime& time) {
  // An unchanged time returns early, so repeated reports of the same position cost no repaint.
  if (row < 0 || row >= rowCount() || rows_[row].cursor == time) return;
  rows_[row].cursor = time;
  update();
}

QDateTime TimelineWidget::cursor(int row) const { return row < 0 || row >= rowCount() ? QDateTime() : rows_[row].cursor; }

// At least 1, because TimeAt divides by it and the widget can be narrower than its label column.
int TimelineWidget::TrackWidth() const { return std::max(1, width() - kLabelWidth - kRightMargin); }

int TimelineWidget::XOf(const QDateTime& time) const {
  const double seconds = static_cast<double>(QDateTime(day_, QTime(0, 0), Qt::UTC).msecsTo(time)) / 1000.0;
  // With a track of 864 pixels showing the whole day, noon is 120 + 43200 * 864 / 86400 = 552.
  // Times outside the view give positions outside the track, which the painting code has to clip.
  return kLabelWidth + static_cast<int>(std::lround((seconds - view_start_) * TrackWidth() / view_seconds_));
}

QDateTime TimelineWidget::TimeAt(int x) const {
  const double seconds = view_start_ + static_cast<double>(x - kLabelWidth) * view_seconds_ / TrackWidth();
  // Held just below 24:00, so a drag past the right edge still gives a time on day_ and not
  // midnight of the next day.
  const auto milliseconds = static_cast<qint64>(std::clamp(seconds, 0.0, kDaySeconds - 0.001) * 1000.0);
  return QDateTime(day_, QTime(0, 0), Qt::UTC).addMSecs(milliseconds);
}

int TimelineWidget::RowMiddle(int row) const { return kAxisHeight + row * kRowHeight + kRowHeight / 2; }

int TimelineWidget::RowAt(int y) const {
  const int row = (y - kAxisHeight) / kRowHeight;
  // The test on y is needed because integer division rounds toward zero: y = 15 gives -5 / 30 = 0,
  // which would take the axis for row 0.
  return y < kAxisHeight || row >= rowCount() ? -1 : row;
}

void TimelineWidget::SetViewStart(int seconds) {
  // The upper limit keeps the end of the view within the day; with the whole day visible it is 0
  // and nothing scrolls.
  const int start = std::clamp(seconds, 0, kDaySeconds - view_seconds_);
  if (start == view_start_) return;
  view_start_ = start;
  update();
  emit viewChanged();
}

// Changes the visible length while the time under anchor_x stays in place. Going from the whole
// day to 43200 seconds around the middle has share 0.5 and anchor 43200, so the view starts at
// 43200 - 21600 = 21600, which is 06:00. Near either end of the day the clamp wins and the anchor
// shifts.
void TimelineWidget::SetView(int seconds, int anchor_x) {
  seconds = std::clamp(seconds, kShortestView, kDaySeconds);
  const double share = std::clamp(static_cast<double>(anchor_x - kLabelWidth) / TrackWidth(), 0.0, 1.0);
  const double anchor = view_start_ + share * view_seconds_;
  view_seconds_ = seconds;
  view_start_ = std::clamp(static_cast<int>(std::lround(anchor - share * seconds)), 0, kDaySeconds - seconds);
  update();
  emit viewChanged();
}

void TimelineWidget::ZoomIn() { SetView(view_seconds_ / 2, kLabelWidth + TrackWidth() / 2); }

void TimelineWidget::ZoomOut() { SetView(view_seconds_ * 2, kLabelWidth + TrackWidth() / 2); }

void TimelineWidget::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const bool scroll = (event->modifiers() & Qt::ShiftModifier) != 0 || std::abs(delta.x()) > std::abs(delta.y());
  // Shift with an ordinary wheel brings only a vertical delta, so that one is used when there is
  // no horizontal one. The division drops anything less than a full step.
  const int notches = (scroll && delta.x() != 0 ? delta.x() : delta.y()) / kWheelStep;
  if (notches == 0) return;
  if (scroll) {
    // A positive notch moves to earlier times by a tenth of the view, 8640 seconds when the whole
    // day is shown.
    SetViewStart(view_start_ - notches * std::max(1, view_seconds_ / kScrollParts));
  } else {
    // One notch forward halves the visible length, one back doubles it, around the time under the
    // pointer.
    const double factor = std::pow(2.0, -notches);
    SetView(static_cast<int>(std::lround(view_seconds_ * factor)), static_cast<int>(event->position().x()));
  }
  event->accept();
}

void TimelineWidget::mousePressEvent(QMouseEvent* event) {
  // A press_row_ of -1 means no gesture is under way, and the move and release handlers then
  // ignore their events.
  press_row_ = event->button() == Qt::LeftButton && event->position().x() >= kLabelWidth
                   ? RowAt(static_cast<int>(event->position().y()))
                   : -1;
  press_x_ = static_cast<int>(event->position().x());
  dragging_ = false;
}

void TimelineWidget::mouseMoveEvent(QMouseEvent* event) {
  if (press_row_ < 0) return;
  const int x = static_cast<int>(event->position().x());
  // Once dragging has begun the distance no longer matters, so coming back close to the start does
  // not turn the drag into a click.
  if (!dragging_ && std::abs(x - press_x_) < kDragPixels) return;
  dragging_ = true;
  const QDateTime one = TimeAt(press_x_);
  const QDateTime other = TimeAt(x);
  // Ordered by time, so a drag to the left also gives a start before its end.
  selection_ = TimelineSelection{press_row_, std::min(one, other), std::max(one, other)};
  update();
}

void TimelineWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || press_row_ < 0) return;
  const int row = press_row_;
  press_row_ = -1;
  const int x = static_cast<int>(event->position().x());
  // The distance is tested again because a release can arrive without a move event that set
  // dragging_.
  if (dragging_ || std::abs(x - press_x_) >= kDragPixels) {
    const QDateTime one = TimeAt(press_x_);
    const QDateTime other = TimeAt(x);
    selection_ = TimelineSelection{row, std::min(one, other), std::max(one, other)};
    dragging_ = false;
    update();
    emit dragged(row, selection_->start, selection_->end);
    return;
  }
  selection_.reset();
  update();
  emit clicked(row, TimeAt(x));
}

void TimelineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  PaintAxis(painter);
  for (int index = 0; index < rowCount(); ++index) PaintRow(painter, index);
}

void TimelineWidget::PaintAxis(QPainter& painter) const {
  // Takes the shortest step whose ticks are at least 70 pixels apart. On 864 pixels for the whole
  // day, 3600 seconds gives 36 and 7200 gives 72, so ticks come every two hours. If none is wide
  // enough, the longest step is used.
  const int* tick = std::find_if(kTickSeconds.begin(), kTickSeconds.end(),
                                 [&](int seconds) { return seconds * TrackWidth() / view_seconds_ >= kTickSpacing; });
  const int seconds = tick == kTickSeconds.end() ? kTickSeconds.back() : *tick;
  const QString format = seconds < 60 ? "HH:mm:ss" : "HH:mm";
  painter.setPen(kText);
  painter.drawText(QRect(4, 0, kLabelWidth - 8, kAxisHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   day_.toString("yyyy-MM-dd"));
  const QDateTime midnight(day_, QTime(0, 0), Qt::UTC);
  const int bottom = kAxisHeight + rowCount() * kRowHeight;
  // Starts at the multiple of the step at or before the view, so ticks fall on round times; the
  // one that lands left of the track is skipped below.
  for (int second = (view_start_ / seconds) * seconds; second <= view_start_ + view_seconds_; second += seconds) {
    const QDateTime time = midnight.addSecs(second);
    const int x = XOf(time);
    if (x < kLabelWidth) continue;
    painter.setPen(kGrid);
    painter.drawLine(x, kAxisHeight - 4, x, bottom);
    painter.setPen(kText);
    // The end of the day is midnight of the next date and would otherwise read 00:00.
    painter.drawText(x + 2, kAxisHeight - 6, second == kDaySeconds ? QString("24:00") : time.toString(format));
  }
}

void TimelineWidget::PaintRow(QPainter& painter, int index) const {
  const Row& row = rows_[index];
  const int top = kAxisHeight + index * kRowHeight;
  const int left = kLabelWidth;
  const int right = kLabelWidth + TrackWidth();
  painter.setPen(kText);
  painter.drawText(QRect(4, top, kLabelWidth - 8, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(row.title, Qt::ElideRight, kLabelWidth - 8));
  painter.fillRect(QRect(left, top + 2, right - left, kRowHeight - 4), kTrack);
  // The spans, clipped to the view; a span narrower than a pixel still shows one.
  const auto band = [&](const QDateTime& start, const QDateTime& end, int band_top, int band_height, const QColor& colour) {
    const int x0 = std::max(left, XOf(start));
    const int x1 = std::min(right, std::max(XOf(end), XOf(start) + 1));
    // Fails for spans wholly outside the view, whose clipped ends meet or cross.
    if (x1 > x0) painter.fillRect(QRect(x0, band_top, x1 - x0, band_height), colour);
  };
  for (const TimelineSpan& span : row.spans) {
    if (span.kind == TimelineSpan::Kind::OnDevice) {
      // Starts at top + 21, two pixels below the local band, which covers top + 5 up to top + 19.
      band(span.start, span.end, top + kRowHeight - kBandInset - kDeviceBand + 2, kDeviceBand, ColourOf(span.kind));
    } else {
      band(span.start, span.end, top + kBandInset, kRowHeight - 2 * kBandInset - kDeviceBand, ColourOf(span.kind));
    }
  }
  // Painted after the spans with a translucent colour, so they show through; the cursor comes last
  // and stays on top.
  if (selection_ && selection_->row == index) band(selection_->start, selection_->end, top + 2, kRowHeight - 4, kSelection);
  if (row.cursor.isValid()) {
    const int x = XOf(row.cursor);
    if (x >= left && x <= right) {
      painter.setPen(QPen(kCursor, 2));
      painter.drawLine(x, top + 1, x, top + kRowHeight - 1);
    }
  }
}

}  // namespace dvr::viewer
