// The parts of dvrhost on their own: the host window's message loop, the
// picture copies of the callbacks, PNG snapshots read back, the text tables.
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "reference/host/exit_codes.h"
#include "reference/host/message_loop.h"
#include "reference/host/picture.h"
#include "reference/host/snapshot_png.h"
#include "reference/dvrhost/text_table.h"
#include "tests/support/temporary_folder.h"

namespace dvr::host {
namespace {

// Four posters with 200 posts each make 800 messages under one number.
constexpr uint32_t kMessage = 2027;
constexpr int kPosters = 4;
constexpr int kPostsEach = 200;

TEST(MessageLoop, DispatchesEveryPostOnItsOwnThreadInEachPostersOrder) {
  MessageLoop loop;
  // Sized before any post, so the handler only appends to the inner lists. There is no lock: the
  // handler fills them on the loop's thread, and the test reads them after an Invoke that comes
  // behind the last post.
  std::vector<std::vector<intptr_t>> seen(kPosters);
  std::atomic<bool> on_loop_thread{true};
  const std::thread::id caller = std::this_thread::get_id();
  loop.Handle(kMessage, [&](uintptr_t poster, intptr_t value) {
    // The flag is atomic because it is set in the handler and read by the test's thread.
    if (std::this_thread::get_id() == caller) on_loop_thread = false;
    seen[poster].push_back(value);
  });
  std::vector<std::thread> posters;
  for (int poster = 0; poster < kPosters; ++poster) {
    // poster is captured by value, because the loop changes it while the threads run.
    posters.emplace_back([&loop, poster] {
      for (int i = 0; i < kPostsEach; ++i) loop.window()->post(loop.window(), kMessage, static_cast<uintptr_t>(poster), i);
    });
  }
  // All posts must be queued before the Invoke below, or its total could fall short of 800.
  for (std::thread& poster : posters) poster.join();
  // Invoke runs after everything posted before it.
  const std::size_t handled = loop.Invoke([&] {
    std::size_t total = 0;
    for (const auto& values : seen) total += values.size();
    return total;
  });
  EXPECT_EQ(handled, static_cast<std::size_t>(kPosters * kPostsEach));
  EXPECT_EQ(loop.Count(kMessage), kPosters * kPostsEach);
  EXPECT_TRUE(on_loop_thread.load());
  for (const auto& values : seen) {
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kPostsEach));
    // Posts from different threads may mix, but each poster's own must arrive as 0 to 199 in turn.
    for (int i = 0; i < kPostsEach; ++i) EXPECT_EQ(values[i], i);
  }
}

TEST(MessageLoop, InvokeHandsBackResultsAndErrorsAndAnEmptyHandlerStopsHandling) {
  MessageLoop loop;
  EXPECT_EQ(loop.Invoke([] { return 42; }), 42);
  // The exception is thrown on the loop's thread and must come out of Invoke in the caller's, with
  // its type kept.
  EXPECT_THROW(loop.Invoke([]() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
  int handled = 0;
  loop.Handle(kMessage, [&](uintptr_t, intptr_t) { ++handled; });
  loop.window()->post(loop.window(), kMessage, 0, 0);
  // This Invoke waits until the first post has been handled. Without it the handler could be
  // removed before that post is dispatched, and handled would stay 0.
  loop.Invoke([] { return 0; });
  loop.Handle(kMessage, nullptr);
  loop.window()->post(loop.window(), kMessage, 0, 0);
  loop.window()->post(loop.window(), kMessage + 1, 0, 0);
  // Still 1, since the second post found no handler. The loop counts it all the same, which gives
  // 2 below, and it also counts a message number that never had a handler.
  EXPECT_EQ(loop.Invoke([&] { return handled; }), 1);
  EXPECT_EQ(loop.Count(kMessage), 2);
  EXPECT_EQ(loop.Count(kMessage + 1), 1);
}

// The record only points at the pixels, so the vector must outlive it. The other fields start as
// zero, which leaves the texts empty and the flags unset.
FrameRecord RecordOf(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  FrameRecord frame{};
  frame.pixels = pixels.data();
  frame.width = width;
  frame.height = height;
  return frame;
}

TEST(CopyPicture, RefusesMissingOrImplausiblePicturesAndBoundsUnterminatedTexts) {
  // Four bytes for each of 4 x 4 pixels, 64 in all.
  std::vector<uint8_t> pixels(4 * 4 * 4, 7);
  FrameRecord frame = RecordOf(pixels, 4, 4);
  std::memset(frame.overlay_text_1, 'x', sizeof frame.overlay_text_1);  // no NUL
  const std::optional<Picture> copy = CopyPicture(frame);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pixels, pixels);
  // Without a NUL the text must end at the size of its field, with no byte read from what follows
  // it.
  EXPECT_EQ(copy->texts.overlay_1, std::string(sizeof frame.overlay_text_1, 'x'));
  EXPECT_TRUE(copy->texts.first.empty()) << "the first text counts only with its flag";

  // Each refused record differs from the accepted one in a single field, so a refusal can have
  // only one cause.
  FrameRecord no_pixels = frame;
  no_pixels.pixels = nullptr;
  FrameRecord huge = frame;
  huge.width = 100000;
  FrameRecord empty = frame;
  empty.height = 0;
  for (const FrameRecord& refused : {no_pixels, huge, empty}) EXPECT_FALSE(CopyPicture(refused));
}

constexpr int kWidth = 160;
constexpr int kHeight = 120;
// Three different values, so that colours written in the wrong order would show.
constexpr uint8_t kBlue = 10, kGreen = 20, kRed = 200;

Picture SolidPicture(const std::string& overlay) {
  Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  // Appends the bytes in the order blue, green, red, unused: 19200 pixels, 76800 bytes.
  for (int i = 0; i < kWidth * kHeight; ++i) picture.pixels.insert(picture.pixels.end(), {kBlue, kGreen, kRed, 0});
  picture.texts.overlay_1 = overlay;
  return picture;
}

// How many pixels of the bottom band differ from the fill colour.
int ChangedInBottomBand(cairo_surface_t* png) {
  const unsigned char* data = cairo_image_surface_get_data(png);
  // A row in memory may be longer than its pixels, so rows are stepped by the stride and not by
  // the width times 4.
  const int stride = cairo_image_surface_get_stride(png);
  int changed = 0;
  // The band is the last 30 rows, 90 to 119.
  for (int y = kHeight - 30; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = data + y * stride + x * 4;
      // The fourth byte is left out, as it carries no colour.
      changed += p[0] != kBlue || p[1] != kGreen || p[2] != kRed ? 1 : 0;
    }
  }
  return changed;
}

// Drawing text fills font caches that the program frees at its end.
class WriteSnapshotTest : public testing::Test {
 protected:
  void TearDown() override { ReleaseDrawingCaches(); }
};

TEST_F(WriteSnapshotTest, WritesThePictureAsPngWithTheOverlayTextDrawnAtTheBottom) {
  dvr::test::TemporaryFolder folder;
  WriteSnapshot(SolidPicture("2026/Dec/18 12:00:00"), folder.File("with_text.png"));
  WriteSnapshot(SolidPicture(""), folder.File("plain.png"));
  cairo_surface_t* with_text = cairo_image_surface_create_from_png(folder.File("with_text.png").c_str());
  cairo_surface_t* plain = cairo_image_surface_create_from_png(folder.File("plain.png").c_str());
  // Both pictures must have loaded before their pixels are read, since a surface in an error state
  // has no data.
  ASSERT_EQ(cairo_surface_status(with_text), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_surface_status(plain), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(with_text), kWidth);
  EXPECT_EQ(cairo_image_surface_get_height(with_text), kHeight);
  // Row 60, column 80, well above the bottom band: the picture's own colour must be unchanged
  // there.
  const unsigned char* centre = cairo_image_surface_get_data(with_text) +
                                (kHeight / 2) * cairo_image_surface_get_stride(with_text) + (kWidth / 2) * 4;
  EXPECT_EQ(centre[0], kBlue);
  EXPECT_EQ(centre[1], kGreen);
  EXPECT_EQ(centre[2], kRed);
  // More than 100 of the band's 4800 pixels must differ. The plain picture, written the same way
  // without text, must have none, so the difference comes from the overlay.
  EXPECT_GT(ChangedInBottomBand(with_text), 100) << "the text and its box";
  EXPECT_EQ(ChangedInBottomBand(plain), 0);
  cairo_surface_destroy(with_text);
  cairo_surface_destroy(plain);
}

TEST_F(WriteSnapshotTest, FailsForAFolderThatDoesNotExist) {
  EXPECT_THROW(WriteSnapshot(SolidPicture("x"), "/nonexistent-folder/shot.png"), HostError);
}

TEST(PrintTable, AlignsColumnsAndShowsMissingCellsAsDashes) {
  const std::vector<std::string> columns = {"ID", "Event"};
  const nlohmann::json rows = nlohmann::json::array({{{"ID", 1}, {"Event", "Login"}}, {{"ID", 12}, {"Event", nullptr}}});
  std::ostringstream out;
  PrintTable(out, columns, rows);
  // The ID column is as wide as its longest cell, 2, plus two spaces, so "1" is followed by three
  // spaces and "12" by two. The last column gets no padding, and the null cell becomes a dash.
  EXPECT_EQ(out.str(), "ID  Event\n1   Login\n12  -\n");
}

}  // namespace
}  // namespace dvr::host
