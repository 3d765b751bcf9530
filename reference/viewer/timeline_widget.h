// A day of recordings, one row per channel: the recorded spans, the files
// marked damaged and the spans still on the device, each in its colour, and
// a time cursor per row. The view zooms from the whole day down to a minute
// (the wheel, or ZoomIn and ZoomOut) and scrolls along it (the wheel with
// Shift, or SetViewStart). A click gives its row and time; a drag along a
// row gives the span it covered, which stays selected until the next click.
// Times are the recordings' own clock times, held as UTC QDateTimes so that
// summer time never moves them.
#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace dvr::viewer {

struct TimelineSpan {
  enum class Kind { Recorded, Damaged, OnDevice };
  QDateTime start;
  QDateTime end;  // exclusive
  Kind kind = Kind::Recorded;
  QString file;
};

struct TimelineSelection {
  int row = -1;
  QDateTime start;
  QDateTime end;
};

class TimelineWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDaySeconds = 24 * 3600;
  static constexpr int kShortestView = 60;

  explicit TimelineWidget(QWidget* parent = nullptr);

  // A new day with these rows: no spans, no cursors, no selection, the whole day in view.
  void SetDay(const QDate& day, const QStringList& rows);
  QDate day() const { return day_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  void SetSpans(int row, QVector<TimelineSpan> spans);
  QVector<TimelineSpan> spans(int row) const;
  // The row's cursor; an invalid time hides it.
  void SetCursor(int row, const QDateTime& time);
  QDateTime cursor(int row) const;
  std::optional<TimelineSelection> selection() const { return selection_; }

  // The view: the seconds of the day it starts at and how many it shows.
  int viewStart() const { return view_start_; }
  int viewSeconds() const { return view_seconds_; }
  void SetViewStart(int seconds);
  // Halves or doubles the view around its middle.
  void ZoomIn();
  void ZoomOut();

  // Where a time of the day stands along the rows, and the reverse; the
  // middle of a row, from the top.
  int XOf(const QDateTime& time) const;
  QDateTime TimeAt(int x) const;
  int RowMiddle(int row) const;

  QSize sizeHint() const override;

 signals:
  void clicked(int row, const QDateTime& time);
  void dragged(int row, const QDateTime& start, const QDateTime& end);
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Row {
    QString title;
    QVector<TimelineSpan> spans;
    QDateTime cursor;
  };

  // Shows seconds of the day, keeping the second at anchor_x where it stands.
  void SetView(int seconds, int anchor_x);
  int RowAt(int y) const;
  int TrackWidth() const;
  void PaintAxis(QPainter& painter) const;
  void PaintRow(QPainter& painter, int index) const;

  QDate day_;
  QVector<Row> rows_;
  int view_start_ = 0;
  int view_seconds_ = kDaySeconds;
  std::optional<TimelineSelection> selection_;
  int press_row_ = -1;
  int press_x_ = 0;
  bool dragging_ = false;
};

}  // namespace dvr::viewer
