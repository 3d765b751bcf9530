/*
 * Paints a whole picture from a list of tiles with cairo, into one pixel buffer that the painter
 * owns and uses again for the next picture. Paint clears the buffer to black and draws the tiles
 * in list order, each clipped to its rectangle: the bars, the box, the cross if the scene has a
 * PTZ position, and the texts on top. Bars and box take their movement from the scene's tick
 * alone, so the same tick gives the same position.
 */
#include "reference/devsim/test_pattern.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace dvr::devsim {

namespace {

constexpr int kBarCount = 8;
constexpr double kBarColours[kBarCount][3] = {{0.75, 0.75, 0.75}, {0.75, 0.75, 0}, {0, 0.75, 0.75}, {0, 0.75, 0},
                                              {0.75, 0, 0.75},    {0.75, 0, 0},    {0, 0, 0.75},    {0.1, 0.1, 0.1}};
constexpr double kScrollPixelsPerPicture = 2.0;
constexpr double kCirclePicturesPerTurn = 100.0;
constexpr double kPanRange = 3600.0;   // pan units a full turn
constexpr double kTiltRange = 900.0;

using CairoPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The caller clips to the tile.
void DrawBars(cairo_t* cr, const SceneTile& tile) {
  // Splits the scroll into whole bars, which become a colour step, and a rest that moves the bars
  // right. At width 640 a bar is 80 wide; tick 50 gives a shift of 100, so first is 1 and offset
  // 20.
  const double bar = tile.width / kBarCount;
  const double shift = static_cast<double>(tile.scene.tick) * kScrollPixelsPerPicture;
  const int first = static_cast<int>(std::floor(shift / bar));
  const double offset = shift - first * bar;
  // Starts at -1 because offset leaves a gap at the left edge, which this extra bar fills.
  for (int i = -1; i < kBarCount; ++i) {
    // % of a negative number is not positive in C++, so kBarCount is added before the second %: i
    // = -1, first = 1 and channel 0 give -2, then 6.
    const int colour = (((i - first + tile.scene.channel) % kBarCount) + kBarCount) % kBarCount;
    cairo_set_source_rgb(cr, kBarColours[colour][0], kBarColours[colour][1], kBarColours[colour][2]);
    cairo_rectangle(cr, tile.x + offset + i * bar, tile.y, bar + 1, tile.height);
    cairo_fill(cr);
  }
}

void DrawMovingBox(cairo_t* cr, const SceneTile& tile) {
  const double angle = 2 * M_PI * static_cast<double>(tile.scene.tick) / kCirclePicturesPerTurn;
  const double radius = tile.height / 4;
  const double size = tile.height / 8;
  const double cx = tile.x + tile.width / 2 + radius * std::cos(angle);
  // y grows downwards, so subtracting the sine turns the box counterclockwise: tick 25 puts it at
  // the top of its circle.
  const double cy = tile.y + tile.height / 2 - radius * std::sin(angle);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, cx - size / 2, cy - size / 2, size, size);
  cairo_fill(cr);
}

void DrawPtzCross(cairo_t* cr, const SceneTile& tile, const PtzPosition& ptz) {
  // Adding 1.0 lifts pans of down to one negative turn above zero before the wrap: -900 lands at
  // 0.75 of the width.
  const double x = tile.x + tile.width * std::fmod(ptz.pan / kPanRange + 1.0, 1.0);
  const double y = tile.y + tile.height * (ptz.tilt / kTiltRange);
  const double arm = tile.height / 10 * (1.0 + ptz.zoom / 500.0);
  cairo_set_source_rgb(cr, 1, 0.2, 0.2);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, x - arm, y);
  cairo_line_to(cr, x + arm, y);
  cairo_move_to(cr, x, y - arm);
  cairo_line_to(cr, x, y + arm);
  cairo_stroke(cr);
}

void DrawTexts(cairo_t* cr, const SceneTile& tile) {
  char ptz_text[96] = "";
  if (tile.scene.ptz) {
    std::snprintf(ptz_text, sizeof ptz_text, "P %d T %d Z %d F %d", tile.scene.ptz->pan, tile.scene.ptz->tilt,
                  tile.scene.ptz->zoom, tile.scene.ptz->focus);
  }
  char channel_text[64];
  std::snprintf(channel_text, sizeof channel_text, "%s  CH %d", tile.scene.device_name.c_str(), tile.scene.channel);
  const char* lines[] = {channel_text, tile.scene.clock_text.c_str(), ptz_text, tile.scene.title.c_str(),
                         tile.scene.view.c_str()};
  const double font = std::max(8.0, tile.height / 16);
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, font);
  double y = tile.y + font * 1.3;
  for (const char* line : lines) {
    // An empty line takes no space, so the lines after it move up.
    if (*line == '\0') continue;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line, &extents);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_rectangle(cr, tile.x + font * 0.3, y - font, extents.x_advance + font * 0.4, font * 1.25);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, tile.x + font * 0.5, y);
    cairo_show_text(cr, line);
    y += font * 1.35;
  }
}

}  // namespace

TestPatternPainter::TestPatternPainter(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4) {}

const std::vector<uint8_t>& TestPatternPainter::Paint(const std::vector<SceneTile>& tiles) {
  SurfacePtr surface(
      cairo_image_surface_create_for_data(pixels_.data(), CAIRO_FORMAT_ARGB32, width_, height_, stride()),
      &cairo_surface_destroy);
  CairoPtr cr(cairo_create(surface.get()), &cairo_destroy);
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  cairo_paint(cr.get());
  for (const SceneTile& tile : tiles) {
    // cairo_clip can only shrink the clip region, so the restore below must undo it before the
    // next tile is drawn.
    cairo_save(cr.get());
    cairo_rectangle(cr.get(), tile.x, tile.y, tile.width, tile.height);
    cairo_clip(cr.get());
    DrawBars(cr.get(), tile);
    DrawMovingBox(cr.get(), tile);
    if (tile.scene.ptz) DrawPtzCross(cr.get(), tile, *tile.scene.ptz);
    DrawTexts(cr.get(), tile);
    cairo_restore(cr.get());
  }
  // Pending drawing must reach pixels_ before the caller reads it.
  cairo_surface_flush(surface.get());
  return pixels_;
}

}  // namespace dvr::devsim

// cairo's text drawing loads fontconfig's caches once and keeps them for the
// life of the process; tell the leak checker of sanitizer builds so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
