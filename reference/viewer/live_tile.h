// One tile of the live grid: the newest picture of the connection it shows,
// scaled to the tile with its aspect kept, the overlay texts the library gave
// with it (drawn as dvrhost draws them on snapshots), and a status strip.
// Pictures are taken from the feed's mailbox when the tile paints.
//
// The tile asks for pictures no larger than it shows (scaleWanted): the
// largest denominator of 2, 4 or 8 whose picture still covers the tile's
// picture area in device pixels, 8 while hidden, and full size (1) while it
// is enlarged or a snapshot waits for a full-size picture.
#pragma once

#include <cstdint>

#include <QImage>
#include <QString>
#include <QWidget>

#include "reference/viewer/live_feed.h"

namespace dvr::viewer {

class LiveTile : public QWidget {
  Q_OBJECT

 public:
  LiveTile(int index, QWidget* parent = nullptr);

  int index() const { return index_; }
  // The feed painted from (nullptr: none); the tile never owns it.
  void SetFeed(LiveFeed* feed);
  LiveFeed* feed() const { return feed_; }
  // What the tile shows without pictures, and the status strip's text.
  void SetCaption(const QString& caption);
  void SetStatus(const QString& status);
  const QString& status() const { return status_; }

  // The picture painted last with its texts; nullptr before the first.
  const host::Picture* picture() const { return picture_; }
  // How many pictures taken from a feed have been painted (each counted once).
  int64_t paintedPictures() const { return painted_pictures_; }
  // The overlay lines painted last.
  QStringList OverlayLines() const;
  // Takes the newest picture from the feed, if any, and repaints.
  void TakePicture();

  // The tile fills the grid alone.
  void SetEnlarged(bool enlarged);
  // A snapshot waits for the next full-size picture.
  void SetSnapshotWaiting(bool waiting);
  bool snapshotWaiting() const { return snapshot_waiting_; }
  // The picture painted last is the connection's full size.
  bool PictureIsFullSize() const;
  // 1, 2, 4 or 8: what the tile asks the engine for now.
  int WantedScale() const;

 signals:
  void doubleClicked(int index);
  void menuRequested(int index, const QPoint& global_position);
  void selected(int index);
  // A click on the picture, at x, y of the picture's own pixels.
  void pictureClicked(int index, int x, int y);
  // The tile's connection should deliver pictures at 1/denominator of their size.
  void scaleWanted(int index, int denominator);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  const int index_;
  LiveFeed* feed_ = nullptr;
  // Where the picture is painted in the tile.
  QRect PictureRect() const;
  // Emits scaleWanted when WantedScale differs from what was asked last.
  void AskScale();

  const host::Picture* picture_ = nullptr;
  QImage image_;
  QString caption_;
  QString status_;
  bool enlarged_ = false;
  bool snapshot_waiting_ = false;
  int asked_scale_ = 0;  // 0: nothing asked of the feed's connection yet
  bool unpainted_ = false;  // a picture taken since the last paint
  int64_t painted_pictures_ = 0;
};

}  // namespace dvr::viewer
