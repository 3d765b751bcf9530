/*
 * Tests loading shared libraries at run time, looking up their exports, and loading a companion
 * library from the folder of the library that contains a given address. Most tests load the anchor
 * library, take the address of one of its exports, build a ModuleLocation from it and ask that for
 * the companion. The later tests try to lead this astray with the search path, a changed current
 * directory and symbolic links. Where the directory changes, the location has to be taken first.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "tests/support/scoped_current_directory.h"
#include "tests/support/temporary_folder.h"

namespace platform {
namespace {

using Marker = int (*)();
using Answer = int (*)(int);

// The build supplies the anchor as a full path and the companion as a bare file name; the tests
// expect both files in the same folder.
constexpr const char* kAnchorPath = DVR_TEST_ANCHOR_PATH;
constexpr const char* kCompanionName = DVR_TEST_COMPANION_NAME;

// Unloads a module when the test ends.
class LoadedModule {
 public:
  // Takes over the handle, which may be null: a failed load can be wrapped first and asserted on
  // afterwards, since unloading null has no effect.
  explicit LoadedModule(ModuleHandle handle) : handle_(handle) {}
  ~LoadedModule() { UnloadModule(handle_); }
  // A copy would unload the same handle a second time.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  ModuleHandle get() const { return handle_; }

 private:
  ModuleHandle handle_;
};

// Serves only as an address inside the test program itself, as opposed to one inside a loaded
// library.
int FunctionInTestProgram() { return 0; }

TEST(Module, FindsExportsByName) {
  LoadedModule anchor(LoadModule(kAnchorPath));
  ASSERT_NE(anchor.get(), nullptr) << dlerror();

  // This export is a variable, so the lookup yields its address and the value is read through it;
  // the marker below is a function and is called.
  const auto* value = static_cast<const int*>(FindExport(anchor.get(), "dvr_test_anchor_value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 42);
  const Marker marker = FindFunction<Marker>(anchor.get(), "dvr_test_anchor_marker");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 7);

  EXPECT_EQ(FindExport(anchor.get(), "dvr_test_no_such_export"), nullptr);
  EXPECT_EQ(FindExport(anchor.get(), nullptr), nullptr);
  // With glibc, dlsym takes a null handle as a request for its default search, not as an error, so
  // a null module is a case of its own.
  EXPECT_EQ(FindExport(nullptr, "dvr_test_anchor_marker"), nullptr);
  EXPECT_EQ(FindFunction<Marker>(nullptr, "dvr_test_anchor_marker"), nullptr);
}

TEST(Module, LoadFailsForMissingOrEmptyPaths) {
  EXPECT_EQ(LoadModule("/nonexistent/folder/libnothing.so"), nullptr);
  EXPECT_EQ(LoadModule(""), nullptr);
  // dlopen answers a null path with a handle to the running program, so null has to be caught
  // before it gets there.
  EXPECT_EQ(LoadModule(nullptr), nullptr);
  UnloadModule(nullptr);  // no effect
}

TEST(Module, LoadsBesideTheLibraryHoldingAnAddress) {
  LoadedModule anchor(LoadModule(kAnchorPath));
  ASSERT_NE(anchor.get(), nullptr);
  const void* inside_anchor = FindExport(anchor.get(), "dvr_test_anchor_marker");
  ASSERT_NE(inside_anchor, nullptr);

  const ModuleLocation location(inside_anchor);
  EXPECT_STREQ(location.path(), kAnchorPath);
  // Locals are destroyed in reverse order, so the companion is unloaded before the anchor.
  LoadedModule companion(location.LoadBeside(kCompanionName));
  ASSERT_NE(companion.get(), nullptr);
  const Answer answer = FindFunction<Answer>(companion.get(), "dvr_test_companion_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(20), 41);
}

TEST(Module, LoadBesideRejectsMissingFilesAndNamesWithFolders) {
  LoadedModule anchor(LoadModule(kAnchorPath));
  ASSERT_NE(anchor.get(), nullptr);
  const void* inside_anchor = FindExport(anchor.get(), "dvr_test_anchor_marker");
  // If the anchor's folder is called modules, this path leads back to the real companion, and only
  // the folder part of the name is a reason to refuse it. The absolute path names a library that
  // has just loaded, so it too must be refused for its form.
  const std::string through_parent = std::string("../modules/") + kCompanionName;
  const std::string absolute = std::string(kAnchorPath);
  const ModuleLocation location(inside_anchor);
  for (const char* name : {"libdvr_no_such_module.so", "", ".", "..", through_parent.c_str(), absolute.c_str()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(location.LoadBeside(name), nullptr);
  }
  EXPECT_EQ(location.LoadBeside(nullptr), nullptr);
  // A null address belongs to no module: the path is then an empty string, not a null pointer, and
  // nothing loads beside it.
  const ModuleLocation nowhere(nullptr);
  EXPECT_STREQ(nowhere.path(), "");
  EXPECT_EQ(nowhere.LoadBeside(kCompanionName), nullptr);
}

// The companion is on the program's search path but not in its folder: a
// bare-name load finds it, loading beside the program must not.
TEST(Module, LoadBesideDoesNotUseTheSearchPath) {
  void* through_search_path = dlopen(kCompanionName, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(through_search_path, nullptr) << "the test needs the modules folder on the search path";
  // Released before the real check, so that this handle does not keep the companion loaded.
  dlclose(through_search_path);

  const ModuleLocation program(reinterpret_cast<const void*>(&FunctionInTestProgram));
  // Compares the files and not the spelling, as the program may have been started through a
  // relative path or a link.
  EXPECT_TRUE(std::filesystem::equivalent(program.path(), "/proc/self/exe"));
  EXPECT_EQ(program.LoadBeside(kCompanionName), nullptr);
}

// A host loads the library by a relative path from one folder and then
// changes to another folder that holds a library of the same name and a
// different companion: the companion must still come from the first folder.
TEST(Module, LoadBesideIgnoresTheCurrentDirectoryAfterARelativeLoad) {
  namespace fs = std::filesystem;
  const fs::path anchor_path(kAnchorPath);
  const fs::path companion_path = anchor_path.parent_path() / kCompanionName;
  const fs::path anchor_name = anchor_path.filename();
  dvr::test::TemporaryFolder library_folder;
  dvr::test::TemporaryFolder other_folder;
  fs::copy_file(anchor_path, fs::path(library_folder.path()) / anchor_name);
  fs::copy_file(companion_path, fs::path(library_folder.path()) / kCompanionName);
  // The other folder's "companion" is the anchor library: it lacks the companion's export.
  fs::copy_file(anchor_path, fs::path(other_folder.path()) / anchor_name);
  fs::copy_file(anchor_path, fs::path(other_folder.path()) / kCompanionName);

  // Declared after the folders and so destroyed before them: the current directory is put back
  // before they are removed.
  dvr::test::ScopedCurrentDirectory restore;
  fs::current_path(library_folder.path());
  // The slash in "./" makes dlopen take the name as a path from the current directory; a bare name
  // would be looked up on the search path.
  LoadedModule anchor(LoadModule(("./" + anchor_name.string()).c_str()));
  ASSERT_NE(anchor.get(), nullptr) << dlerror();
  const void* inside_anchor = FindExport(anchor.get(), "dvr_test_anchor_marker");
  ASSERT_NE(inside_anchor, nullptr);
  // Must come before the change of directory: the loader may know the library only by its relative
  // name, which would afterwards point into the other folder.
  const ModuleLocation location(inside_anchor);
  fs::current_path(other_folder.path());

  EXPECT_TRUE(fs::path(location.path()).is_absolute());
  LoadedModule companion(location.LoadBeside(kCompanionName));
  ASSERT_NE(companion.get(), nullptr);
  const Answer answer = FindFunction<Answer>(companion.get(), "dvr_test_companion_answer");
  ASSERT_NE(answer, nullptr) << "the companion came from the current directory";
  EXPECT_EQ(answer(1), 3);
  // dladdr asks the loader which file holds the function, so the folder is confirmed independently
  // of what ModuleLocation reports.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(answer), &info), 0);
  EXPECT_TRUE(fs::equivalent(fs::path(info.dli_fname).parent_path(), library_folder.path()));
}

// A library reached through a link is in the link's folder: its companion
// is the one beside the link, never the one beside the link's target, also
// when the link was named by a relative path and the current directory has
// changed since.
struct LinkCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  bool relative;               // the link named relative to the current directory
  bool companion_beside_link;  // else beside the link's target only
};

class ModuleLinkTest : public testing::TestWithParam<LinkCase> {};

// The link folder holds a link to the anchor, the target folder the anchor itself, and the other
// folder becomes the current directory before the companion is loaded. A companion beside the link
// must load from there; without one the load must fail, although both other folders hold a usable
// copy.
TEST_P(ModuleLinkTest, TheCompanionIsTheOneBesideTheLink) {
  namespace fs = std::filesystem;
  const LinkCase& link = GetParam();
  const fs::path anchor_path(kAnchorPath);
  const fs::path anchor_name = anchor_path.filename();
  const fs::path companion_path = anchor_path.parent_path() / kCompanionName;
  dvr::test::TemporaryFolder link_folder;
  dvr::test::TemporaryFolder target_folder;
  dvr::test::TemporaryFolder other_folder;
  const fs::path target = fs::path(target_folder.path()) / anchor_name;
  const fs::path linked = fs::path(link_folder.path()) / anchor_name;
  fs::copy_file(anchor_path, target);
  fs::create_symlink(target, linked);
  fs::copy_file(companion_path, fs::path(link.companion_beside_link ? link_folder.path() : target_folder.path()) /
                                    kCompanionName);
  // This is a genuine companion, so loading it by mistake would succeed; the null check or the
  // folder check at the end exposes it.
  fs::copy_file(companion_path, fs::path(other_folder.path()) / kCompanionName);

  dvr::test::ScopedCurrentDirectory restore;
  fs::current_path(link_folder.path());
  const std::string load_path = link.relative ? "./" + anchor_name.string() : linked.string();
  LoadedModule anchor(LoadModule(load_path.c_str()));
  ASSERT_NE(anchor.get(), nullptr) << dlerror();
  // If the export were not found, the null address would give an empty path, which fails the
  // is_absolute check below.
  const ModuleLocation location(FindExport(anchor.get(), "dvr_test_anchor_marker"));
  fs::current_path(other_folder.path());

  EXPECT_TRUE(fs::path(location.path()).is_absolute()) << location.path();
  // is_symlink looks at the last part of the path without following it, so this fails if the
  // location was resolved to the link's target.
  EXPECT_TRUE(fs::is_symlink(location.path())) << location.path();
  // The parent is cut from the path's text before anything is resolved, so this compares the
  // folder of the link, not that of its target.
  EXPECT_TRUE(fs::equivalent(fs::path(location.path()).parent_path(), link_folder.path())) << location.path();
  LoadedModule companion(location.LoadBeside(kCompanionName));
  if (!link.companion_beside_link) {
    EXPECT_EQ(companion.get(), nullptr) << "the companion came from the link's target folder or the current one";
    return;
  }
  ASSERT_NE(companion.get(), nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(FindExport(companion.get(), "dvr_test_companion_answer"), &info), 0);
  EXPECT_TRUE(fs::equivalent(fs::path(info.dli_fname).parent_path(), link_folder.path())) << info.dli_fname;
}

// Covers the four combinations of the two flags.
INSTANTIATE_TEST_SUITE_P(Links, ModuleLinkTest,
                         testing::Values(LinkCase{"absolute_link_companion_beside_it", false, true},
                                         LinkCase{"relative_link_companion_beside_it", true, true},
                                         LinkCase{"absolute_link_companion_beside_the_target", false, false},
                                         LinkCase{"relative_link_companion_beside_the_target", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
