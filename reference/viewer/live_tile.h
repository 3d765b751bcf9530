// One tile of the live grid: the newest picture of the connection it shows,
// scaled to the tile with its aspect kept, the overlay texts the library gave
// with it (drawn as dvrhost draws them on snapshots), a status strip, and a
// sound button whose menu holds the tile's volume.
//
// A tile shows a whole connection (channel 0) or one channel of a recorder:
// the channel's quarter of the recorder's split output with the channel's
// own title, or the whole output while the recorder shows that channel alone
// (a channel the output does not show leaves the tile without a picture).
//
// Devices and recorder channels are dropped onto a tile from the device
// list; a tile dragged onto another swaps the two.
//
// The tile asks for pictures no larger than it shows (scaleWanted): the
// largest denominator of 2, 4 or 8 whose picture still covers the tile's
// picture area in device pixels, 8 while hidden, and full size (1) while it
// is enlarged or a snapshot waits for a full-size picture.
#pragma once

#include <cstdint>
#include <optional>

#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "reference/viewer/live_feed.h"

class QSlider;
class QToolButton;

namespace dvr::viewer {

// What a drag carries: a device of the address book (channel 0 the whole
// device, 1.. a recorder channel), or a tile of the grid.
struct TileSource {
  int device = 0;
  int channel = 0;
};
inline constexpr char kSourceDragFormat[] = "application/x-dvrviewer-device";
inline constexpr char kTileDragFormat[] = "application/x-dvrviewer-tile";
QMimeData* MakeSourceDrag(const TileSource& source);
std::optional<TileSource> ReadSourceDrag(const QMimeData& data);
QMimeData* MakeTileDrag(int index);
std::optional<int> ReadTileDrag(const QMimeData& data);

class LiveTile : public QWidget {
  Q_OBJECT

 public:
  LiveTile(int index, QWidget* parent = nullptr);

  int index() const { return index_; }
  // The feed painted from (nullptr: none) and the channel shown of it (0:
  // the whole picture); the tile never owns the feed.
  void SetFeed(LiveFeed* feed, int channel = 0);
  LiveFeed* feed() const { return feed_; }
  int channel() const { return channel_; }
  // What the tile shows without pictures, and the status strip's text.
  void SetCaption(const QString& caption);
  void SetStatus(const QString& status);
  const QString& status() const { return status_; }

  // The feed's picture painted last with its texts; nullptr before the
  // first, and while the tile's channel is not on the recorder's output.
  const host::Picture* picture() const { return picture_; }
  // What the tile shows of picture(), in its pixels (empty without one).
  QRect ShownRegion() const;
  // The shown region as a picture of its own with the texts the tile shows.
  std::optional<host::Picture> ShownPicture() const;
  // How many pictures taken from a feed have been painted (each counted once).
  int64_t paintedPictures() const { return painted_pictures_; }
  // The overlay lines painted last.
  QStringList OverlayLines() const;
  // Shows the feed's newest picture, if any, and repaints.
  void ShowNewest();

  // The sound button: checked while the tile's sound is heard, its volume
  // 0..100 %.
  void SetSound(bool heard, int volume);
  QToolButton* soundButton() const { return sound_button_; }
  QSlider* volumeSlider() const { return volume_slider_; }
  // What a drag of this tile carries.
  QMimeData* DragData() const { return MakeTileDrag(index_); }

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
  void soundToggled(int index, bool on);
  void volumeChanged(int index, int percent);
  // A device or recorder channel was dropped onto the tile.
  void sourceDropped(int index, const TileSource& source);
  // The tile from was dropped onto this one.
  void tileDropped(int from, int to);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  const int index_;
  LiveFeed* feed_ = nullptr;
  int channel_ = 0;
  // Where the picture is painted in the tile.
  QRect PictureRect() const;
  // The region of a picture of width x height that the tile shows.
  QRect RegionOf(int width, int height) const;
  // The channel's quarter of the recorder's split output is shown.
  bool ShowsQuarter() const;
  // The title line of the shown channel.
  QString TitleLine() const;
  bool AcceptsDrag(const QMimeData& data) const;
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
  QToolButton* sound_button_;
  QSlider* volume_slider_;
  std::optional<QPoint> press_position_;  // where a left press began a possible drag
};

}  // namespace dvr::viewer
