// Which libCapturist.so libRewindle.so asks about the files being recorded,
// when a host reaches the library through a link (as the build tree's
// reference/dvrhost/ does) and changes directory after loading it: the one
// in the folder of the path the library was loaded by, never the one beside
// the link's target or in the current directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "capturist.h"
#include "rewindle.h"
#include "tests/support/loaded_module.h"
#include "tests/support/scoped_current_directory.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_capturist.h"
#include "tests/support/test_host_window.h"
#include "tests/support/test_playback_engine.h"
#include "tests/support/test_playback_files.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLibraryName = "libRewindle.so";

// A copy of the test companion in a folder, loaded by its absolute path: the
// same instance as the library's when the library loaded that file.
struct CompanionCopy {
  explicit CompanionCopy(const TemporaryFolder& folder) : path(folder.File(CAPTURIST_FILE_NAME)) {
    fs::copy_file(REWINDLE_TEST_CAPTURIST_PATH, path);
    module = std::make_unique<LoadedModule>(path);
    set_file_name = module->FindFunction<decltype(&TestCapturist_SetFileName)>("TestCapturist_SetFileName");
    file_name_count =
        module->FindFunction<decltype(&TestCapturist_GetFileNameCount)>("TestCapturist_GetFileNameCount");
  }
  std::string path;
  std::unique_ptr<LoadedModule> module;
  decltype(&TestCapturist_SetFileName) set_file_name = nullptr;
  decltype(&TestCapturist_GetFileNameCount) file_name_count = nullptr;
};

struct CompanionCase {
  const char* name;
  bool relative;               // the host names the link relative to its current directory
  bool companion_beside_link;  // else only beside the link's target
};

class RewindleCompanionTest : public testing::TestWithParam<CompanionCase> {};

TEST_P(RewindleCompanionTest, TheCompanionIsTheOneBesideThePathTheLibraryWasLoadedBy) {
  const CompanionCase& placement = GetParam();
  TemporaryFolder link_folder;
  TemporaryFolder target_folder;
  TemporaryFolder other_folder;
  TemporaryFolder data;
  const std::string target = target_folder.File(kLibraryName);
  const std::string link = link_folder.File(kLibraryName);
  fs::copy_file(REWINDLE_TEST_LIBRARY_PATH, target);
  fs::create_symlink(target, link);

  // The relative path names the link's own folder: the loader takes a name
  // it has loaded before (the libraries stay loaded) for that library.
  const fs::path link_path(link);
  ScopedCurrentDirectory restore;
  fs::current_path(link_path.parent_path().parent_path());
  LoadedModule rewindle(placement.relative ? "./" + link_path.parent_path().filename().string() + "/" + kLibraryName
                                           : link);
  ASSERT_NE(rewindle.handle(), nullptr) << rewindle.error();
  // The host moves to a folder with a companion of its own before it
  // initialises the library.
  fs::current_path(other_folder.path());
  CompanionCopy beside_link_or_target(placement.companion_beside_link ? link_folder : target_folder);
  CompanionCopy in_current_folder(other_folder);
  const std::string recording = data.File("live.kmx");
  for (const CompanionCopy* copy : {&beside_link_or_target, &in_current_folder}) {
    ASSERT_NE(copy->set_file_name, nullptr) << copy->path;
    ASSERT_NE(copy->file_name_count, nullptr) << copy->path;
    copy->set_file_name(1, recording.c_str());
  }

  decltype(&::PlaybackDllInitail) initialize = nullptr;
  decltype(&::PlaybackDllClose) close = nullptr;
  decltype(&::RegMsgHwnd) register_window = nullptr;
  decltype(&::PlaybackInitial) allocate = nullptr;
  decltype(&::PlaybackStart) start = nullptr;
  rewindle.Require(&initialize, "PlaybackDllInitail");
  rewindle.Require(&close, "PlaybackDllClose");
  rewindle.Require(&register_window, "RegMsgHwnd");
  rewindle.Require(&allocate, "PlaybackInitial");
  rewindle.Require(&start, "PlaybackStart");
  TestPlaybackEngine engine;
  TestHostWindow window;
  ASSERT_EQ(initialize(nullptr, engine.engine()), 1);
  register_window(window.handle());

  int channel = 0;
  PlaybackChannel* record = allocate(1, &channel, REWINDLE_KIND_RECORD_LOG, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(channel, 1);
  std::strncpy(record->first_node->path, recording.c_str(), REWINDLE_PATH_BUFFER - 1);
  WriteRecording(recording, kStreamWithoutSound);
  EXPECT_EQ(start(channel, nullptr, nullptr, 0, 1), 1);
  const auto open = engine.LastCall(PlaybackOperation::kOpenFile, channel);
  close();

  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->open_params.being_recorded, placement.companion_beside_link ? 1 : 0);
  if (placement.companion_beside_link) {
    EXPECT_GT(beside_link_or_target.file_name_count(), 0) << "the companion beside the link was not asked";
  } else {
    EXPECT_EQ(beside_link_or_target.file_name_count(), 0) << "the companion beside the link's target was asked";
  }
  EXPECT_EQ(in_current_folder.file_name_count(), 0) << "the companion of the current directory was asked";
}

INSTANTIATE_TEST_SUITE_P(Placements, RewindleCompanionTest,
                         testing::Values(CompanionCase{"absolute_link_companion_beside_it", false, true},
                                         CompanionCase{"relative_link_companion_beside_it", true, true},
                                         CompanionCase{"absolute_link_companion_beside_the_target", false, false},
                                         CompanionCase{"relative_link_companion_beside_the_target", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dvr::test
