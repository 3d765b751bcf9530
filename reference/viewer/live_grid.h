// The live grid: 16 tiles of which the layout shows the first 1, 4, 9 or 16
// in a square; one tile enlarged fills the grid until it is double-clicked
// again.
#pragma once

#include <array>

#include <QGridLayout>
#include <QWidget>

#include "reference/viewer/live_tile.h"

namespace dvr::viewer {

inline constexpr int kTileCount = 16;
inline constexpr std::array<int, 4> kLayouts = {1, 4, 9, 16};

class LiveGrid : public QWidget {
  Q_OBJECT

 public:
  explicit LiveGrid(QWidget* parent = nullptr);

  LiveTile* tile(int index) const { return tiles_[static_cast<std::size_t>(index)]; }
  // tiles: one of kLayouts (anything else is taken as 16).
  void SetLayout(int tiles);
  int layout() const { return layout_; }
  // The tile shown alone (-1: none); double-click toggles it.
  int enlarged() const { return enlarged_; }
  void ToggleEnlarged(int index);

 private:
  void Arrange();

  QGridLayout* grid_;
  std::array<LiveTile*, kTileCount> tiles_{};
  int layout_ = 4;
  int enlarged_ = -1;
};

}  // namespace dvr::viewer
