/*
 * Creates the sixteen tiles once, in the constructor, and afterwards only moves them in and out of
 * one QGridLayout. Changing the layout or enlarging a tile updates a field or two and calls
 * Arrange, which rebuilds the whole arrangement from them.
 */
#include "reference/viewer/live_grid.h"

#include <algorithm>
#include <cmath>

namespace dvr::viewer {

LiveGrid::LiveGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
  grid_->setSpacing(2);
  grid_->setContentsMargins(0, 0, 0, 0);
  for (int index = 0; index < kTileCount; ++index) {
    tiles_[static_cast<std::size_t>(index)] = new LiveTile(index, this);
    connect(tile(index), &LiveTile::doubleClicked, this, &LiveGrid::ToggleEnlarged);
  }
  Arrange();
}

void LiveGrid::SetLayout(int tiles) {
  layout_ = std::find(kLayouts.begin(), kLayouts.end(), tiles) == kLayouts.end() ? kTileCount : tiles;
  enlarged_ = -1;
  Arrange();
}

void LiveGrid::ToggleEnlarged(int index) {
  enlarged_ = enlarged_ == index ? -1 : index;
  Arrange();
}

void LiveGrid::Arrange() {
  for (LiveTile* each : tiles_) {
    grid_->removeWidget(each);
    each->hide();
  }
  for (int index = 0; index < kTileCount; ++index) tile(index)->SetEnlarged(index == enlarged_);
  // Stretch factors outlive the widgets in a row, so all four are cleared; going from 16 tiles to
  // 4 would otherwise leave two empty rows taking space.
  for (int row = 0; row < 4; ++row) grid_->setRowStretch(row, 0);
  for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, 0);
  if (enlarged_ >= 0) {
    grid_->addWidget(tile(enlarged_), 0, 0);
    grid_->setRowStretch(0, 1);
    grid_->setColumnStretch(0, 1);
    tile(enlarged_)->show();
    return;
  }
  // With 9 tiles the side is 3, and index 5 lands in row 1, column 2.
  const int side = static_cast<int>(std::lround(std::sqrt(layout_)));
  for (int index = 0; index < layout_; ++index) {
    grid_->addWidget(tile(index), index / side, index % side);
    tile(index)->show();
  }
  for (int line = 0; line < side; ++line) {
    grid_->setRowStretch(line, 1);
    grid_->setColumnStretch(line, 1);
  }
}

}  // namespace dvr::viewer
