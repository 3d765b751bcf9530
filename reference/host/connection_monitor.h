// What dvrhost watches of one live connection: pictures counted by its image
// callback (on the engine's threads), the overlay texts of the last one,
// breaks and relogins from the window messages, and a picture copied on
// request for a snapshot.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "dvr_types.h"
#include "reference/host/picture.h"

namespace dvr::host {

class ConnectionMonitor {
 public:
  ConnectionMonitor(int slot, std::string device);

  // The pair StartRun takes; its user value is this object.
  DvrFrameCallbackPair CallbackPair();

  void OnBreak();
  void OnRelogin();
  // Whether the connection's sound is heard: the device sends it and a sound device plays it.
  void SetSound(bool heard) { sound_ = heard; }

  int slot() const { return slot_; }
  const std::string& device() const { return device_; }
  int64_t pictures() const { return pictures_.load(); }
  int breaks() const { return breaks_.load(); }
  int relogins() const { return relogins_.load(); }
  bool broken() const { return broken_.load(); }
  OverlayTexts LastTexts() const;
  // The name the library gives the connection ("Live1", ...).
  std::string Name() const;

  // Pictures per second since the previous call (0 on the first).
  double PictureRate();
  // Waits for the next picture after the call and returns a copy of it.
  std::optional<Picture> NextPicture(std::chrono::milliseconds wait);
  // Waits until at least count pictures have arrived in all.
  bool WaitForPictures(int64_t count, std::chrono::milliseconds wait);

  // One status line: pictures a second, overlay texts, sound, state, breaks and relogins.
  std::string StatusLine();
  nlohmann::json Status() const;

 private:
  static void OnFrame(uintptr_t user, const void* record);
  void Take(const void* record);

  const int slot_;
  const std::string device_;
  std::atomic<int64_t> pictures_{0};
  std::atomic<int> breaks_{0};
  std::atomic<int> relogins_{0};
  std::atomic<bool> broken_{false};
  std::atomic<bool> sound_{false};
  std::atomic<bool> copy_requested_{false};

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  OverlayTexts texts_;
  std::string name_;
  std::optional<Picture> copied_;
  int32_t width_ = 0;
  int32_t height_ = 0;

  int64_t rate_pictures_ = 0;
  std::chrono::steady_clock::time_point rate_time_{};
  double last_rate_ = 0;
};

}  // namespace dvr::host
