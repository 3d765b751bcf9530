#include "reference/playback_engine/download_player.h"

#include "common/text.h"
#include "reference/playback_engine/engine_records.h"

namespace dvr::engine {

namespace {

// OpenParams.sound: the pieces' sound is played whenever the display asks for it.
constexpr uint8_t kSoundOn = 1;

}  // namespace

DownloadPlayer::DownloadPlayer(const PlaybackEntryPoints& entry_points, int32_t display_flags)
    : entry_points_(entry_points), display_flags_(display_flags) {}

DownloadPlayer::~DownloadPlayer() {
  std::vector<std::unique_ptr<ChannelPlayer>> players;
  {
    std::lock_guard lock(mutex_);
    // From here on a player's event is dropped, so no new player is opened while the old ones are
    // joined.
    closing_ = true;
    players = std::move(retired_);
    if (player_ != nullptr) players.push_back(std::move(player_));
  }
  // All are told to stop before the first is joined, so they wind down together rather than one
  // after another.
  for (auto& player : players) player->RequestStop();
  players.clear();
}

void DownloadPlayer::Control(const TransportCommand& command) {
  std::lock_guard lock(mutex_);
  switch (command.kind) {
    case TransportCommand::Kind::Run:
      // Kept for the players of later pieces, which start with the host's last direction and
      // speed.
      run_ = command;
      paused_ = false;
      break;
    case TransportCommand::Kind::Pause:
    case TransportCommand::Kind::Step:
      paused_ = true;
      break;
    case TransportCommand::Kind::Resume:
      paused_ = false;
      break;
  }
  // Every command lets the player leave the bound it stopped at.
  waiting_ = Waiting::No;
  // With no player yet, a run or pause is still remembered and applied when the first piece opens.
  if (player_ != nullptr) player_->Control(command);
}

void DownloadPlayer::Display(int32_t flags) {
  std::lock_guard lock(mutex_);
  display_flags_ = flags;
  if (player_ != nullptr) player_->Display(flags);
}

void DownloadPlayer::Hold() {
  std::lock_guard lock(mutex_);
  paused_ = true;
  if (player_ != nullptr) player_->Hold();
}

void DownloadPlayer::PieceGrew(std::size_t piece, const std::string& path, const std::string& name) {
  int report = 0;
  std::vector<std::unique_ptr<ChannelPlayer>> retired;
  {
    std::lock_guard lock(mutex_);
    if (piece >= pieces_.size()) pieces_.resize(piece + 1);
    pieces_[piece] = {path, name};
    if (player_ == nullptr) {
      if (piece == 0) report = OpenPiece(0, Direction::Forward, false);
    } else if (piece == current_) {
      grew_since_read_ = true;
    }
    if (waiting_ == Waiting::AtEnd && !paused_) report = AtEnd();
    retired = TakeRetired();
  }
  ReportToLibrary(report);
}

void DownloadPlayer::DownloadOver() {
  int report = 0;
  std::vector<std::unique_ptr<ChannelPlayer>> retired;
  {
    std::lock_guard lock(mutex_);
    over_ = true;
    // If the player has not reached the end yet, nothing is reported now; over_ makes AtEnd report
    // it later.
    if (waiting_ == Waiting::AtEnd && !paused_) report = AtEnd();
    retired = TakeRetired();
  }
  ReportToLibrary(report);
}

bool DownloadPlayer::MoveToNames(const std::function<bool()>& move) {
  // Pieces are opened only under mutex_: none is opened at a path that is
  // going away. A player already reading a piece keeps its open file.
  std::lock_guard lock(mutex_);
  if (!move()) return false;
  for (Piece& piece : pieces_) piece.path = piece.name;
  return true;
}

bool DownloadPlayer::OnPlayerThread() {
  std::lock_guard lock(mutex_);
  if (player_ != nullptr && player_->OnOwnThread()) return true;
  // A retired player counts as well, because its thread may still be inside the callback that
  // replaced it.
  for (const auto& player : retired_) {
    if (player->OnOwnThread()) return true;
  }
  return false;
}

void DownloadPlayer::HandlePlayerEvent(uint64_t serial, int event) {
  int report = 0;
  std::vector<std::unique_ptr<ChannelPlayer>> retired;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    report = OnPlayerEvent(serial, event);
    retired = TakeRetired();
  }
  ReportToLibrary(report);
}

int DownloadPlayer::OnPlayerEvent(uint64_t serial, int event) {
  // A retired player may still report what it met before it was stopped.
  if (serial != serial_) return 0;
  switch (event) {
    case kEventForwardEnd:
      waiting_ = Waiting::AtEnd;
      return AtEnd();
    case kEventBackwardBegin:
      waiting_ = Waiting::AtBeginning;
      return AtBeginning();
    default:
      // A broken file goes straight to the library; waiting_ is left alone, so later growth does
      // not move the view on.
      return event;
  }
}

int DownloadPlayer::AtEnd() {
  // Bytes that came while the player read may lie past where it stopped.
  if (grew_since_read_) {
    ReadOn(Direction::Forward);
    return 0;
  }
  // Being paused at a bound means a step led there, so the next piece shows one picture to
  // complete it. With two pieces and current_ 0, piece 1 opens; with current_ 1, the end is
  // reported only once the download is over.
  if (current_ + 1 < pieces_.size()) return OpenPiece(current_ + 1, Direction::Forward, paused_);
  return over_ ? kEventForwardEnd : 0;
}

int DownloadPlayer::AtBeginning() {
  if (current_ > 0) return OpenPiece(current_ - 1, Direction::Backward, paused_);
  return kEventBackwardBegin;
}

int DownloadPlayer::OpenPiece(std::size_t piece, Direction direction, bool step) {
  if (player_ != nullptr) {
    player_->RequestStop();
    retired_.push_back(std::move(player_));
  }
  current_ = piece;
  const uint64_t serial = ++serial_;
  waiting_ = Waiting::No;
  grew_since_read_ = false;
  PieceOfWhole whole{[this, serial](int event) { HandlePlayerEvent(serial, event); }, pieces_[piece].name,
                     display_flags_};
  auto player = std::make_unique<ChannelPlayer>(REWINDLE_DOWNLOAD_CHANNEL, entry_points_, std::move(whole));
  // The commands are in place before the player's thread starts.
  player->Control(run_);
  if (paused_) player->Control({TransportCommand::Kind::Pause, direction, 0});
  if (step) player->Control({TransportCommand::Kind::Step, direction, 0});
  OpenParams params{};
  CopyText(params.path, sizeof params.path, pieces_[piece].path.c_str());
  params.sound = kSoundOn;
  params.one = 1;
  if (!player->Open(params, true)) return kEventBrokenFile;
  player_ = std::move(player);
  return 0;
}

void DownloadPlayer::ReadOn(Direction direction) {
  waiting_ = Waiting::No;
  grew_since_read_ = false;
  // Either command clears the player's bound. When paused, a single step finishes the one that ran
  // into the end.
  player_->Control(paused_ ? TransportCommand{TransportCommand::Kind::Step, direction, 0} : run_);
}

std::vector<std::unique_ptr<ChannelPlayer>> DownloadPlayer::TakeRetired() {
  std::vector<std::unique_ptr<ChannelPlayer>> taken;
  for (auto it = retired_.begin(); it != retired_.end();) {
    // A thread cannot join itself, so this player stays in the list until a call from another
    // thread or the destructor takes it.
    if ((*it)->OnOwnThread()) {
      ++it;
      continue;
    }
    taken.push_back(std::move(*it));
    it = retired_.erase(it);
  }
  return taken;
}

void DownloadPlayer::ReportToLibrary(int event) const {
  // Runs without mutex_, so the host may give commands from within the call.
  if (event == 0 || entry_points_.KMXPB_GetCallError == nullptr) return;
  entry_points_.KMXPB_GetCallError(REWINDLE_DOWNLOAD_CHANNEL, event, 0, 0);
}

}  // namespace dvr::engine
