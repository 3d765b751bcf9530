/*
 * Gathers what one live connection reports and hands it to callers on other threads. A frame
 * record enters through the static callback, which finds the object from the user value and passes
 * the record to Take; that stores texts, name and size under the mutex, counts the picture and
 * wakes the waiters. NextPicture and WaitForPictures sleep on the same condition variable, while
 * the status calls read the stored values. The monitor must outlive the use of its callback pair,
 * which carries a raw pointer to it.
 */
#include "reference/host/connection_monitor.h"

#include <cstdio>

#include "live_records.h"

namespace dvr::host {


ConnectionMonitor::ConnectionMonitor(int slot, std::string device) : slot_(slot), device_(std::move(device)) {}

DvrFrameCallbackPair ConnectionMonitor::CallbackPair() {
  return DvrFrameCallbackPair{&ConnectionMonitor::OnFrame, reinterpret_cast<uintptr_t>(this)};
}

void ConnectionMonitor::OnFrame(uintptr_t user, const void* record) {
  if (user == 0 || record == nullptr) return;
  reinterpret_cast<ConnectionMonitor*>(user)->Take(record);
}

void ConnectionMonitor::Take(const void* record) {
  const FrameRecord& frame = *static_cast<const FrameRecord*>(record);
  {
    std::lock_guard lock(mutex_);
    texts_ = TextsOf(frame);
    // A record without a name leaves the earlier one in place.
    if (frame.name != nullptr) name_ = frame.name;
    width_ = frame.width;
    height_ = frame.height;
    if (copy_requested_.load()) {
      copied_ = CopyPicture(frame);
      // The request stays set when CopyPicture gives an empty result, so the following frame is
      // tried too.
      if (copied_) copy_requested_.store(false);
    }
    // Counted under the mutex so that a waiter cannot test the old count and then miss the
    // notification.
    pictures_.fetch_add(1);
  }
  arrived_.notify_all();
}

void ConnectionMonitor::OnBreak() {
  breaks_.fetch_add(1);
  broken_.store(true);
}

void ConnectionMonitor::OnRelogin() {
  relogins_.fetch_add(1);
  broken_.store(false);
}

OverlayTexts ConnectionMonitor::LastTexts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

std::string ConnectionMonitor::Name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

double ConnectionMonitor::PictureRate() {
  const auto now = std::chrono::steady_clock::now();
  const int64_t count = pictures_.load();
  if (rate_time_ != std::chrono::steady_clock::time_point{}) {
    const double seconds = std::chrono::duration<double>(now - rate_time_).count();
    // 50 pictures over 2 seconds give 25.0; two calls at the same clock reading keep the last
    // rate.
    if (seconds > 0) last_rate_ = static_cast<double>(count - rate_pictures_) / seconds;
  }
  rate_time_ = now;
  rate_pictures_ = count;
  return last_rate_;
}

std::optional<Picture> ConnectionMonitor::NextPicture(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // A copy left from an earlier call would end the wait at once.
  copied_.reset();
  copy_requested_.store(true);
  const bool arrived = arrived_.wait_for(lock, wait, [this] { return copied_.has_value(); });
  // After a timeout the request must go, or a later frame would be copied with nobody waiting.
  copy_requested_.store(false);
  if (!arrived) return std::nullopt;
  return std::move(copied_);
}

bool ConnectionMonitor::WaitForPictures(int64_t count, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, wait, [&] { return pictures_.load() >= count; });
}

std::string ConnectionMonitor::StatusLine() {
  const double rate = PictureRate();
  const OverlayTexts texts = LastTexts();
  char line[1024];
  std::snprintf(line, sizeof line, "%-6s %-21s %5.1f pic/s  %-24s %-10s sound %-3s %-6s breaks %d relogins %d",
                Name().c_str(), device_.c_str(), rate, OneLine(texts.overlay_1).c_str(), OneLine(texts.overlay_2).c_str(),
                sound_.load() ? "on" : "off", broken() ? "broken" : "live", breaks(), relogins());
  return line;
}

nlohmann::json ConnectionMonitor::Status() const {
  // LastTexts locks the mutex itself, so it has to return before the lock below is taken;
  // std::mutex is not recursive.
  const OverlayTexts texts = LastTexts();
  std::lock_guard lock(mutex_);
  return nlohmann::json{{"slot", slot_},
                        {"name", name_},
                        {"device", device_},
                        {"pictures", pictures_.load()},
                        {"pictures_per_second", last_rate_},
                        {"width", width_},
                        {"height", height_},
                        {"overlay_text_1", texts.overlay_1},
                        {"overlay_text_2", texts.overlay_2},
                        {"sound", sound_.load()},
                        {"state", broken() ? "broken" : "live"},
                        {"breaks", breaks()},
                        {"relogins", relogins()}};
}

}  // namespace dvr::host
