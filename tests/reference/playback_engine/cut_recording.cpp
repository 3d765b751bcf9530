/*
 * Writes synthetic pictures through a real recording writer and copies both files before that
 * writer goes out of scope; a failed create or append throws.
 */
#include "tests/reference/playback_engine/cut_recording.h"

#include <filesystem>
#include <stdexcept>

#include "common/recording_files.h"
#include "reference/capturist/recording_file_writer.h"

namespace dvr::test {

void WriteCutRecording(const SyntheticRecording& recording, int pictures, const std::string& cut_path) {
  kmx::RecordingFileWriter writer;
  if (!writer.Create(recording.path, {})) throw std::runtime_error("cannot create " + recording.path);
  for (int i = 0; i < pictures; ++i) {
    if (!AppendPicture(writer, recording, i)) throw std::runtime_error("cannot append");
  }
  char index_path[kPathBuffer];
  char cut_index_path[kPathBuffer];
  MakeIndexPath(recording.path.c_str(), index_path);
  MakeIndexPath(cut_path.c_str(), cut_index_path);
  // The writer must still be alive here. copy_file throws when its target exists, so cut_path has
  // to be new.
  std::filesystem::copy_file(recording.path, cut_path);
  std::filesystem::copy_file(index_path, cut_index_path);
}

}  // namespace dvr::test
