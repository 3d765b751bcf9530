// The pictures and sound of a download while it arrives, on the download
// channel (17): its pieces are played one after another as one recording,
// each by a ChannelPlayer of its own that follows the piece's ".kmx" as the
// download writes it. At the end of what has arrived the view waits for
// more; it moves on to the next piece once the one it plays is whole, and
// back to the previous one when rewinding reaches a piece's beginning. The
// end of the last piece, once the download is over, and the beginning of
// the first are reported to the library as the channel's events 1 and 2.
//
// The host's thread gives the transport and display commands, the download's
// thread says what has arrived, and the players' threads report their
// bounds; each public member may be called on any of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "playback_engine.h"
#include "reference/playback_engine/channel_player.h"
#include "reference/playback_engine/transport.h"

namespace dvr::engine {

class DownloadPlayer {
 public:
  // display_flags: what is shown until the host says otherwise.
  DownloadPlayer(const PlaybackEntryPoints& entry_points, int32_t display_flags);
  // Stops and joins every player; must not run on one of their threads.
  ~DownloadPlayer();
  DownloadPlayer(const DownloadPlayer&) = delete;
  DownloadPlayer& operator=(const DownloadPlayer&) = delete;

  // The host's commands, as for a file channel.
  void Control(const TransportCommand& command);
  void Display(int32_t flags);
  void Hold();

  // From the download, which writes its pieces in order: bytes were added
  // to the ".kmx" of piece, which is written at path and named name in its
  // pictures (so every piece before it is whole); no more bytes will come.
  void PieceGrew(std::size_t piece, const std::string& path, const std::string& name);
  void DownloadOver();
  // The download moves its files to their names: move runs while no piece
  // can be opened, and once it succeeds every piece is read at its name.
  // Returns move's result.
  bool MoveToNames(const std::function<bool()>& move);

  // True on the thread of one of the players.
  bool OnPlayerThread();

 private:
  enum class Waiting { No, AtEnd, AtBeginning };

  // On the thread of the player of serial.
  void HandlePlayerEvent(uint64_t serial, int event);
  // Each of these runs under mutex_ and says what to report to the library
  // once it is let go (0: nothing).
  int OnPlayerEvent(uint64_t serial, int event);
  int AtEnd();
  int AtBeginning();
  // Plays piece with a player of its own, from its beginning forward or from
  // its end backward (stepping once when step), under the host's last
  // commands; the player before it is retired.
  int OpenPiece(std::size_t piece, Direction direction, bool step);
  // Lets the player read on from where it stopped, under the host's command.
  void ReadOn(Direction direction);
  // Players retired from their own threads, to be joined outside mutex_.
  std::vector<std::unique_ptr<ChannelPlayer>> TakeRetired();
  void ReportToLibrary(int event) const;

  const PlaybackEntryPoints entry_points_;

  std::mutex mutex_;
  // Guarded by mutex_:
  int32_t display_flags_;
  TransportCommand run_{TransportCommand::Kind::Run, Direction::Forward, 0};  // the last Run command
  bool paused_ = false;
  struct Piece {
    std::string path;  // where it is read
    std::string name;  // what its pictures name
  };
  std::vector<Piece> pieces_;  // the pieces that have bytes
  bool over_ = false;
  bool closing_ = false;
  std::size_t current_ = 0;
  std::unique_ptr<ChannelPlayer> player_;
  uint64_t serial_ = 0;              // of player_, raised at every new player
  Waiting waiting_ = Waiting::No;    // player_ stopped at a bound and waits for us
  bool grew_since_read_ = false;     // the current piece grew since player_ last read on
  std::vector<std::unique_ptr<ChannelPlayer>> retired_;
};

}  // namespace dvr::engine
