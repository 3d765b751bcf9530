// The installed tree as a host developer meets it: `cmake --install` into a
// fresh prefix, then hosts built against it with pkg-config alone and with
// find_package(DvrViewer), loading the installed libraries and the shipped
// database from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

constexpr const char kLibraryVersion[] = DVR_TEST_PROJECT_VERSION;
constexpr const char kSoVersion[] = DVR_TEST_SOVERSION;
// Every shared library installed: the three, and the reference side's.
#if DVR_TEST_REFERENCE_ENGINES
constexpr const char* kInstalledLibraries[] = {"Streamdesk", "Rewindle",      "Keepbook",
                                               "Capturist",  "DvrLiveEngine", "ReferencePlaybackEngine"};
#else
constexpr const char* kInstalledLibraries[] = {"Streamdesk", "Rewindle", "Keepbook"};
#endif

// Compiler flags that the installed libraries need in their host: a
// sanitizer build's libraries load only into a host with the same runtime.
std::string SanitizerFlags() {
  // An empty setting adds nothing to the command. Otherwise the result starts with a space, for
  // example " -fsanitize=address", because callers append it straight after another flag.
  const std::string sanitize = DVR_TEST_SANITIZE;
  return sanitize.empty() ? std::string() : " -fsanitize=" + sanitize;
}

// One install per test program; every case reads the same tree.
class InstalledTree : public testing::Test {
 protected:
  // GoogleTest calls this once before the first case. The outcome is only stored here; SetUp
  // checks it, so a failed install fails each case with the install's own output.
  static void SetUpTestSuite() {
    tree_ = new TemporaryFolder;
    prefix_ = tree_->File("prefix");
    install_ = RunCommand(ShellQuote(DVR_TEST_CMAKE) + " --install " + ShellQuote(DVR_TEST_BINARY_DIR) +
                          " --prefix " + ShellQuote(prefix_) + " 2>&1");
  }
  // The folder must last until the last case is done, since cases also put their built hosts and
  // build folders under tree_.
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  // A fatal failure in SetUp makes GoogleTest skip the test body, so no case goes on to read a
  // half-installed tree.
  void SetUp() override { ASSERT_EQ(install_.exit_status, 0) << install_.output; }

  static std::string LibraryDir() { return prefix_ + "/" + DVR_TEST_INSTALL_LIBDIR; }

  // pkg-config run on the installed .pc files only.
  static CommandOutput PkgConfig(const std::string& arguments) {
    // PKG_CONFIG_LIBDIR replaces pkg-config's built-in search path. With a folder that does not
    // exist there, a .pc file of the same name on the system cannot stand in for one that was not
    // installed. The arguments are not quoted, so one string can carry several options.
    return RunCommand("PKG_CONFIG_PATH=" + ShellQuote(LibraryDir() + "/pkgconfig") + " PKG_CONFIG_LIBDIR=/nonexistent " +
                      ShellQuote(DVR_TEST_PKG_CONFIG) + " " + arguments);
  }
  // Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
  // value; the caller goes on with whatever was printed. The trailing newline and spaces are cut
  // since the result is spliced into shell commands and compared as a path: a newline left in
  // would end the command early.
  static std::string PkgConfigValue(const std::string& arguments) {
    CommandOutput out = PkgConfig(arguments);
    EXPECT_EQ(out.exit_status, 0) << "pkg-config " << arguments;
    while (!out.output.empty() && (out.output.back() == '\n' || out.output.back() == ' ')) out.output.pop_back();
    return out.output;
  }

  // Runs a host built against the tree on a fresh copy of the shipped database.
  static CommandOutput RunKeepbookHost(const std::string& host, const std::string& keepbook,
                                       const std::string& shipped_database) {
    // The host works on a copy, so whatever it does to the database leaves the installed file as
    // it was for the other cases. The copy's name has to match the database argument in the
    // command below.
    TemporaryFolder work;
    std::error_code error;
    // With an error code this overload does not throw: a failed copy is recorded and the host
    // still runs, so its output is reported as well.
    fs::copy_file(shipped_database, work.File("DvrData.mdb"), error);
    EXPECT_FALSE(error) << "cannot copy " << shipped_database;
    ScopedEnvironment config_home("XDG_CONFIG_HOME", work.path().c_str());
    return RunCommand(ShellQuote(host) + " " + ShellQuote(keepbook) + " " + ShellQuote(work.path()) +
                      " DvrData.mdb 2>&1");
  }

  // GoogleTest makes a new fixture object for each case, so what the cases share has to be static.
  static TemporaryFolder* tree_;
  static std::string prefix_;
  static CommandOutput install_;
};

TemporaryFolder* InstalledTree::tree_ = nullptr;
std::string InstalledTree::prefix_;
CommandOutput InstalledTree::install_;

TEST_F(InstalledTree, LibrariesCarryVersionedSonamesBehindThePlainNames) {
  for (const char* name : kInstalledLibraries) {
    SCOPED_TRACE(name);
    const std::string plain = LibraryDir() + "/lib" + name + ".so";
    const std::string soname = plain + "." + kSoVersion;
    const std::string real = plain + "." + kLibraryVersion;
    ASSERT_TRUE(fs::is_regular_file(real) && !fs::is_symlink(real)) << real;
    EXPECT_TRUE(fs::is_symlink(soname));
    EXPECT_TRUE(fs::is_symlink(plain));
    EXPECT_EQ(fs::canonical(plain), fs::canonical(real));
    EXPECT_EQ(fs::canonical(soname), fs::canonical(real));
    const CommandOutput dynamic = RunCommand(ShellQuote(DVR_TEST_READELF) + " -d " + ShellQuote(real));
    ASSERT_EQ(dynamic.exit_status, 0);
    EXPECT_NE(dynamic.output.find("Library soname: [lib" + std::string(name) + ".so." + kSoVersion + "]"),
              std::string::npos)
        << dynamic.output;
  }
}

// The pkg-config files name the prefix they were installed under, with no
// path relative to their own folder.
TEST_F(InstalledTree, PkgConfigFilesNameTheirPrefixWithoutRelativePaths) {
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(LibraryDir() + "/pkgconfig")) {
    ++files;
    const std::string text = ReadFile(entry.path().string());
    EXPECT_EQ(text.find(".."), std::string::npos) << entry.path() << ":\n" << text;
    EXPECT_NE(text.find("\nprefix=" + prefix_ + "\n"), std::string::npos) << entry.path() << ":\n" << text;
  }
  EXPECT_GE(files, 1u);
  EXPECT_EQ(PkgConfigValue("--variable=libdir dvr-viewer"), LibraryDir());
}

TEST_F(InstalledTree, PkgConfigHostLoadsKeepbookAndOpensTheShippedDatabase) {
  const std::string flags = PkgConfigValue("--cflags --libs dvr-viewer");
  const std::string host = tree_->File("pkg_config_host");
  // No rpath is added here, as this host gets the library's path as an argument and opens it with
  // dlopen.
  const CommandOutput build =
      RunCommand(ShellQuote(DVR_TEST_C_COMPILER) + " -std=c99 -pedantic -Wall -Wextra -Werror" + SanitizerFlags() +
                 " -o " + ShellQuote(host) + " " + ShellQuote(DVR_TEST_SOURCE_DIR "/keepbook_host.c") + " " + flags +
                 " 2>&1");
  ASSERT_EQ(build.exit_status, 0) << build.output;

  const std::string keepbook = PkgConfigValue("--variable=keepbook dvr-viewer");
  EXPECT_EQ(fs::path(keepbook).parent_path(), fs::path(PkgConfigValue("--variable=libdir dvr-viewer")));
  const CommandOutput run = RunKeepbookHost(host, keepbook, PkgConfigValue("--variable=database dvr-viewer"));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // The host prints its row count only after loading the library and trying the table, so this
  // text proves it got that far. An empty table, rows=0, passes.
  EXPECT_NE(run.output.find("rows="), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("rows=-1"), std::string::npos) << run.output;
}

// Each installed header compiles on its own, as C and as C++, with only the
// flags pkg-config reports: whatever it includes is installed too.
TEST_F(InstalledTree, EveryInstalledHeaderCompilesAlone) {
  struct Language {
    const char* name;
    std::string compiler;  // reads the source from standard input
  };
  // The source comes from standard input and has no file extension, so -x has to name the
  // language.
  const Language languages[] = {
      {"C", ShellQuote(DVR_TEST_C_COMPILER) + " -x c -std=c99 -pedantic"},
      {"C++", ShellQuote(DVR_TEST_CXX_COMPILER) + " -x c++ -std=c++20 -pedantic"},
  };
  const std::string flags = PkgConfigValue("--cflags dvr-viewer");
  std::vector<std::string> headers;
  // The list is read from the installed folder, so a newly installed header is covered without a
  // change here. Subfolders are not searched.
  for (const fs::directory_entry& entry : fs::directory_iterator(PkgConfigValue("--variable=includedir dvr-viewer"))) {
    if (entry.path().extension() == ".h") headers.push_back(entry.path().filename().string());
  }
  // Guards against an empty or wrong folder, with which the loops below would pass without
  // compiling anything.
  EXPECT_NE(std::find(headers.begin(), headers.end(), "keepbook.h"), headers.end());
#if DVR_TEST_REFERENCE_ENGINES
  // The playback engine's host fills a DownloadSource to download a recording.
  EXPECT_NE(std::find(headers.begin(), headers.end(), "download_source.h"), headers.end());
#endif
  for (const std::string& header : headers) {
    for (const Language& language : languages) {
      SCOPED_TRACE(header + " as " + language.name);
      // The shell's printf writes a one-line source that includes the header, and the final -
      // makes the compiler read it. A pipeline's exit status is that of its last command, here the
      // compiler.
      const CommandOutput compile =
          RunCommand("printf '#include \"%s\"\\n' " + ShellQuote(header) + " | " + language.compiler +
                     " -Wall -Wextra -Werror -fsyntax-only " + flags + " - 2>&1");
      EXPECT_EQ(compile.exit_status, 0) << compile.output;
    }
  }
}

#if DVR_TEST_REFERENCE_ENGINES
TEST_F(InstalledTree, PkgConfigHostLinksBothReferenceEngines) {
  const std::string flags = PkgConfigValue("--cflags --libs dvr-reference-engines");
  const std::string libdir = PkgConfigValue("--variable=libdir dvr-reference-engines");
  const std::string host = tree_->File("engine_host");
  // The prefix is not on the loader's search path, so the rpath records the installed library
  // folder in the host. Without it, shared engine libraries could link here and still not be found
  // when the host starts.
  const CommandOutput build = RunCommand(ShellQuote(DVR_TEST_C_COMPILER) + " -std=c99 -Wall -Werror" +
                                         SanitizerFlags() + " -o " + ShellQuote(host) + " " +
                                         ShellQuote(DVR_TEST_SOURCE_DIR "/engine_host.c") + " " + flags +
                                         " -Wl,-rpath," + ShellQuote(libdir) + " 2>&1");
  ASSERT_EQ(build.exit_status, 0) << build.output;
  const CommandOutput run = RunCommand(ShellQuote(host) + " 2>&1");
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("engines=made"), std::string::npos) << run.output;
}
#endif

TEST_F(InstalledTree, FindPackageHostLoadsKeepbookFromItsImportedTarget) {
  const std::string build_dir = tree_->File("find_package_build");
  // CMAKE_PREFIX_PATH points find_package at the fresh prefix. The C flags are quoted as one
  // argument because they contain spaces.
  const CommandOutput configure = RunCommand(
      ShellQuote(DVR_TEST_CMAKE) + " -S " + ShellQuote(DVR_TEST_SOURCE_DIR "/find_package_host") + " -B " +
      ShellQuote(build_dir) + " -DCMAKE_PREFIX_PATH=" + ShellQuote(prefix_) + " -DCMAKE_C_COMPILER=" +
      ShellQuote(DVR_TEST_C_COMPILER) + " " + ShellQuote("-DCMAKE_C_FLAGS=-Wall -Werror" + SanitizerFlags()) +
      " 2>&1");
  ASSERT_EQ(configure.exit_status, 0) << configure.output;
  const CommandOutput build = RunCommand(ShellQuote(DVR_TEST_CMAKE) + " --build " + ShellQuote(build_dir) + " 2>&1");
  ASSERT_EQ(build.exit_status, 0) << build.output;

  const std::string keepbook = ReadFile(build_dir + "/keepbook_library.txt");
  // Both sides are resolved first, so the imported target may name either a link or the real file.
  EXPECT_EQ(fs::canonical(keepbook), fs::canonical(LibraryDir() + "/libKeepbook.so." + kLibraryVersion));
  const CommandOutput run =
      RunKeepbookHost(build_dir + "/keepbook_host", keepbook, ReadFile(build_dir + "/database.txt"));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.find("rows=-1"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace dvr::test
