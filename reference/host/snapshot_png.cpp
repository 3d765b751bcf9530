/*
 * Copies a picture's pixels into a cairo image surface, draws the overlay texts over them and
 * saves the result as PNG. WriteSnapshot checks the surface and the pixel buffer before copying,
 * then lets DrawOverlays place each line through DrawText. Failures to make the surface or to
 * write the file are thrown as HostError, and the deleters free the cairo objects on those paths
 * too. ReleaseDrawingCaches belongs after the last snapshot.
 */
#include "reference/host/snapshot_png.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

#include "dvr_records.h"
#include "reference/host/exit_codes.h"

namespace dvr::host {

namespace {

constexpr int kBytesPerPixel = 4;
constexpr double kTextSize = 16;
constexpr double kMargin = 6;
constexpr double kBoxPadding = 3;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// text on a dark box, its top left corner at (x, y); right_aligned puts its
// right edge at x instead.
void DrawText(cairo_t* context, const std::string& text, double x, double y, bool right_aligned) {
  if (text.empty()) return;
  cairo_text_extents_t extents;
  cairo_text_extents(context, text.c_str(), &extents);
  // The advance width, not the inked width, sets both the right alignment and the box, so blanks
  // at the end of a text count.
  const double left = right_aligned ? x - extents.x_advance : x;
  cairo_set_source_rgba(context, 0, 0, 0, 0.6);
  cairo_rectangle(context, left - kBoxPadding, y - kBoxPadding, extents.x_advance + 2 * kBoxPadding,
                  kTextSize + 2 * kBoxPadding);
  cairo_fill(context);
  cairo_set_source_rgb(context, 1, 1, 1);
  // cairo places text by its baseline, while y is the top of the line; 0.8 of the size puts the
  // baseline 12.8 pixels below y.
  cairo_move_to(context, left, y + kTextSize * 0.8);
  cairo_show_text(context, text.c_str());
}

// The viewer's overlay band at the bottom: the date and time line on the
// left, the connection's first text above it, and the title line on the
// side its position names.
void DrawOverlays(cairo_t* context, const Picture& picture) {
  cairo_select_font_face(context, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(context, kTextSize);
  const double right = picture.width - kMargin;
  // The box is 22 pixels high, and 2 more keep neighbouring boxes apart, so lines lie 24 apart. In
  // a picture 480 high they start at 458, 434 and 410.
  const double line = kTextSize + 2 * kBoxPadding + 2;
  const double bottom = picture.height - kMargin - kTextSize;
  const std::string title = OneLine(picture.texts.overlay_2);
  DrawText(context, OneLine(picture.texts.overlay_1), kMargin, bottom, false);
  DrawText(context, OneLine(picture.texts.first), kMargin, bottom - line, false);
  const bool left = picture.texts.title_position == DVR_TITLE_POSITION_UPPER_LEFT ||
                    picture.texts.title_position == DVR_TITLE_POSITION_LOWER_LEFT;
  // On the left the title goes to the third line up, as the other two texts hold the lower ones;
  // on the right the second is free. Upper and lower positions are drawn alike.
  DrawText(context, title, left ? kMargin : right, left ? bottom - 2 * line : bottom - line, !left);
}

}  // namespace

void WriteSnapshot(const Picture& picture, const std::string& path) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, picture.width);
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
  // cairo reports a failed creation through the surface's status, not by a null pointer. The size
  // test keeps the row copies below within the pixel buffer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || stride < picture.width * kBytesPerPixel ||
      picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height * kBytesPerPixel) {
    throw HostError(ExitCode::kFailure, "cannot make a picture of " + std::to_string(picture.width) + "x" +
                                            std::to_string(picture.height) + " for " + path);
  }
  // The engine's pixels are blue, green, red, unused: cairo's RGB24 on a little-endian machine.
  cairo_surface_flush(surface.get());
  unsigned char* rows = cairo_image_surface_get_data(surface.get());
  const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * kBytesPerPixel;
  for (int y = 0; y < picture.height; ++y) {
    // Source rows are packed, while surface rows are stride bytes apart, so each is copied by
    // itself.
    std::memcpy(rows + static_cast<std::size_t>(y) * stride, picture.pixels.data() + y * row_bytes, row_bytes);
  }
  cairo_surface_mark_dirty(surface.get());
  {
    // The inner block ends the drawing context before the surface is written.
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    DrawOverlays(context.get(), picture);
  }
  if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw HostError(ExitCode::kFailure, "cannot write " + path);
  }
}

void ReleaseDrawingCaches() {
  // cairo goes first, since its cached fonts can still hold fontconfig objects. No cairo object
  // may be alive at this point.
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace dvr::host
