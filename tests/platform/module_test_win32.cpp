// The Windows counterpart of module_test.cpp: modules are loaded with
// LoadLibrary, and loading beside a library takes the library's own folder
// from GetModuleFileName, never the current directory or the search path.
#include "platform/module.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/scoped_current_directory.h"
#include "tests/support/temporary_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Marker = int (*)();
using Answer = int (*)(int);

constexpr const char* kAnchorPath = DVR_TEST_ANCHOR_PATH;
constexpr const char* kCompanionName = DVR_TEST_COMPANION_NAME;

// Unloads a module when the test ends.
class Loaded {
 public:
  explicit Loaded(ModuleHandle handle) : handle_(handle) {}
  ~Loaded() { UnloadModule(handle_); }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ModuleHandle get() const { return handle_; }

 private:
  ModuleHandle handle_;
};

int FunctionInTestProgram() { return 0; }

// The folder of the module that holds address.
fs::path FolderOf(const void* address) {
  HMODULE module = nullptr;
  EXPECT_NE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(address), &module),
            0);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  return fs::path(path).parent_path();
}

TEST(ModuleWin32, FindsExportsByNameAndLoadsBesideTheLibraryHoldingAnAddress) {
  Loaded anchor(LoadModule(kAnchorPath));
  ASSERT_NE(anchor.get(), nullptr) << GetLastError();
  const Marker marker = FindFunction<Marker>(anchor.get(), "dvr_test_anchor_marker");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 7);
  EXPECT_EQ(FindExport(anchor.get(), "dvr_test_no_such_export"), nullptr);
  EXPECT_EQ(FindExport(nullptr, "dvr_test_anchor_marker"), nullptr);

  Loaded companion(ModuleLocation(reinterpret_cast<const void*>(marker)).LoadBeside(kCompanionName));
  ASSERT_NE(companion.get(), nullptr);
  const Answer answer = FindFunction<Answer>(companion.get(), "dvr_test_companion_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(20), 41);
}

TEST(ModuleWin32, LoadBesideRejectsMissingFilesAndNamesWithAFolderOrDrive) {
  Loaded anchor(LoadModule(kAnchorPath));
  ASSERT_NE(anchor.get(), nullptr);
  const void* inside_anchor = FindExport(anchor.get(), "dvr_test_anchor_marker");
  const std::string backward = std::string("..\\modules\\") + kCompanionName;
  const std::string forward = std::string("../modules/") + kCompanionName;
  const std::string drive_relative = std::string("C:") + kCompanionName;
  const std::string absolute = fs::path(kAnchorPath).make_preferred().string();
  for (const std::string& name : {std::string("dvr_no_such_module.dll"), std::string(), std::string("."),
                                  std::string(".."), backward, forward, drive_relative, absolute}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ModuleLocation(inside_anchor).LoadBeside(name.c_str()), nullptr);
  }
  EXPECT_EQ(ModuleLocation(inside_anchor).LoadBeside(nullptr), nullptr);
  EXPECT_EQ(ModuleLocation(nullptr).LoadBeside(kCompanionName), nullptr);
}

// The companion is found through the DLL search path but is not in the test
// program's folder: loading beside the program must not find it.
TEST(ModuleWin32, LoadBesideDoesNotUseTheSearchPath) {
  ASSERT_NE(SetDllDirectoryA(fs::path(kAnchorPath).parent_path().make_preferred().string().c_str()), 0);
  Loaded through_search_path(LoadModule(kCompanionName));
  EXPECT_NE(through_search_path.get(), nullptr) << "the test needs the modules folder on the search path";
  EXPECT_EQ(ModuleLocation(reinterpret_cast<const void*>(&FunctionInTestProgram)).LoadBeside(kCompanionName), nullptr);
  SetDllDirectoryA(nullptr);
}

// The library loaded by a relative path from one folder, the current
// directory then changed to one with a different companion: the companion
// still comes from the library's folder.
TEST(ModuleWin32, LoadBesideIgnoresTheCurrentDirectoryAfterARelativeLoad) {
  const fs::path anchor_path(kAnchorPath);
  const fs::path anchor_name = anchor_path.filename();
  dvr::test::TemporaryFolder library_folder;
  dvr::test::TemporaryFolder other_folder;
  fs::copy_file(anchor_path, fs::path(library_folder.path()) / anchor_name);
  fs::copy_file(anchor_path.parent_path() / kCompanionName, fs::path(library_folder.path()) / kCompanionName);
  // The other folder's "companion" is the anchor library: it lacks the companion's export.
  fs::copy_file(anchor_path, fs::path(other_folder.path()) / kCompanionName);

  dvr::test::ScopedCurrentDirectory restore;
  fs::current_path(library_folder.path());
  Loaded anchor(LoadModule((".\\" + anchor_name.string()).c_str()));
  ASSERT_NE(anchor.get(), nullptr);
  const void* inside_anchor = FindExport(anchor.get(), "dvr_test_anchor_marker");
  ASSERT_NE(inside_anchor, nullptr);
  fs::current_path(other_folder.path());

  // The loader keeps the full path it loaded by, so even a location taken
  // after the change of directory names the library's folder.
  Loaded companion(ModuleLocation(inside_anchor).LoadBeside(kCompanionName));
  ASSERT_NE(companion.get(), nullptr);
  const Answer answer = FindFunction<Answer>(companion.get(), "dvr_test_companion_answer");
  ASSERT_NE(answer, nullptr) << "the companion came from the current directory";
  EXPECT_EQ(answer(1), 3);
  EXPECT_TRUE(fs::equivalent(FolderOf(reinterpret_cast<const void*>(answer)), library_folder.path()));
}

}  // namespace
}  // namespace platform
