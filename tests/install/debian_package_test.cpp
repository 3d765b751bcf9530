// The Debian package as a user gets it: `cpack -G DEB` run in the build
// folder, its control fields, its files against the install tree, and the
// dvrhost inside it running the whole demo from the extracted package alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"

namespace dvr::test {
namespace {

namespace fs = std::filesystem;

constexpr const char kPackageName[] = "dvr-viewer";
constexpr const char kVersion[] = DVR_TEST_PROJECT_VERSION;
constexpr const char kPackagePrefix[] = "usr";     // the package installs under /usr
constexpr std::size_t kDescriptionLineLimit = 80;  // Debian's longest line of a Description
constexpr int kDemoSeconds = 3;

// What dvrhost loads with dlopen, and libRewindle loads from its own folder.
constexpr const char* kLoadedLibraries[] = {"libStreamdesk.so", "libRewindle.so",      "libKeepbook.so",
                                            "libCapturist.so",  "libDvrLiveEngine.so", "libReferencePlaybackEngine.so"};

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text between the first open and the close after it, or "".
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t begin = text.find(open);
  if (begin == std::string::npos) return std::string();
  const std::size_t end = text.find(close, begin + open.size());
  return end == std::string::npos ? std::string() : text.substr(begin + open.size(), end - begin - open.size());
}

// The parts of text between the separators, without their leading blanks.
std::vector<std::string> Split(const std::string& text, const std::string& separators) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(separators, begin), text.size());
    const std::size_t first = text.find_first_not_of(' ', begin);
    parts.push_back(first < end ? text.substr(first, end - first) : std::string());
    begin = end + 1;
  }
  return parts;
}

// The package names of a Depends field: "a (>= 1), b | c" names a, b and c.
std::set<std::string> DependedPackages(const std::string& depends) {
  std::set<std::string> names;
  for (const std::string& alternative : Split(depends, ",|")) {
    names.insert(alternative.substr(0, alternative.find_first_of(" (")));
  }
  return names;
}

// "Name <address@host>".
bool IsNameAndMailAddress(const std::string& text) {
  const std::size_t open = text.find(" <");
  if (open == 0 || open == std::string::npos || text.back() != '>') return false;
  const std::string address = text.substr(open + 2, text.size() - open - 3);
  const std::size_t at = address.find('@');
  return at != 0 && at != std::string::npos && at + 1 < address.size() &&
         address.find_first_of("<> ") == std::string::npos;
}

bool IsElf(const fs::path& file) {
  constexpr char kElfMagic[] = {'\x7f', 'E', 'L', 'F'};
  std::ifstream in(file, std::ios::binary);
  char magic[sizeof kElfMagic] = {};
  in.read(magic, sizeof magic);
  return in && std::equal(std::begin(magic), std::end(magic), std::begin(kElfMagic));
}

// Every entry under root but folders, by path relative to root: "file" or
// "link -> <target>".
std::map<std::string, std::string> TreeEntries(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      entries[name] = "link -> " + fs::read_symlink(entry.path()).string();
    } else if (!entry.is_directory()) {
      entries[name] = "file";
    }
  }
  return entries;
}

// The installed packages that hold a file named soname, from `dpkg -S`
// lines such as "libc6:amd64: /lib/x86_64-linux-gnu/libc.so.6" (or
// "a, b:amd64: /path" when several packages hold the path).
std::set<std::string> PackagesHolding(const std::string& soname) {
  const CommandOutput search =
      RunCommand(ShellQuote(DVR_TEST_DPKG) + " -S " + ShellQuote("*/" + soname) + " 2>/dev/null");
  std::set<std::string> packages;
  for (const std::string& line : Lines(search.output)) {
    const std::size_t separator = line.rfind(": ");
    if (separator == std::string::npos || fs::path(line.substr(separator + 2)).filename() != soname) continue;
    for (const std::string& package : Split(line.substr(0, separator), ",")) {
      packages.insert(package.substr(0, package.find(':')));
    }
  }
  return packages;
}

// The package, made and extracted once per test program (CTest runs each case
// in a program of its own).
class DebianPackage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TemporaryFolder;
    const std::string output = tree_->File("out");
    made_ = RunCommand("cd " + ShellQuote(DVR_TEST_BINARY_DIR) + " && " + ShellQuote(DVR_TEST_CPACK) +
                       " -G DEB -B " + ShellQuote(output) + " 2>&1");
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(output, error)) {
      if (entry.path().extension() == ".deb") packages_.push_back(entry.path());
    }
    if (packages_.size() == 1) {
      extracted_ = RunCommand(ShellQuote(DVR_TEST_DPKG_DEB) + " -x " + ShellQuote(packages_[0].string()) + " " +
                              ShellQuote(Root()) + " 2>&1");
    }
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
    packages_.clear();
  }

  void SetUp() override {
    ASSERT_EQ(made_.exit_status, 0) << made_.output;
    ASSERT_EQ(packages_.size(), 1u) << made_.output;
    ASSERT_EQ(extracted_.exit_status, 0) << extracted_.output;
  }

  static std::string Root() { return tree_->File("root"); }
  static std::string Installed(const std::string& path) { return Root() + "/" + kPackagePrefix + "/" + path; }

  static std::string Field(const std::string& name) {
    return Trimmed(
        RunCommand(ShellQuote(DVR_TEST_DPKG_DEB) + " -f " + ShellQuote(packages_[0].string()) + " " + name).output);
  }

  static std::vector<fs::path> ElfFiles() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Root())) {
      if (entry.is_regular_file() && !entry.is_symlink() && IsElf(entry.path())) files.push_back(entry.path());
    }
    return files;
  }

  static TemporaryFolder* tree_;
  static CommandOutput made_;
  static std::vector<fs::path> packages_;
  static CommandOutput extracted_;
};

TemporaryFolder* DebianPackage::tree_ = nullptr;
CommandOutput DebianPackage::made_;
std::vector<fs::path> DebianPackage::packages_;
CommandOutput DebianPackage::extracted_;

TEST_F(DebianPackage, ControlFieldsNameThePackageItsVersionMaintainerAndDescription) {
  const std::string architecture = Trimmed(RunCommand(ShellQuote(DVR_TEST_DPKG) + " --print-architecture").output);
  ASSERT_FALSE(architecture.empty());
  EXPECT_EQ(Field("Package"), kPackageName);
  EXPECT_EQ(Field("Version"), kVersion);
  EXPECT_EQ(Field("Architecture"), architecture);
  EXPECT_EQ(packages_[0].filename().string(), std::string(kPackageName) + "_" + kVersion + "_" + architecture + ".deb");
  EXPECT_TRUE(IsNameAndMailAddress(Field("Maintainer"))) << Field("Maintainer");
  EXPECT_FALSE(Field("Section").empty());

  // A synopsis, then an extended description of several lines.
  const std::vector<std::string> lines = Lines(Field("Description"));
  ASSERT_GE(lines.size(), 3u) << Field("Description");
  EXPECT_NE(lines[0].find_first_not_of(' '), std::string::npos) << "an empty synopsis";
  for (const std::string& line : lines) EXPECT_LE(line.size(), kDescriptionLineLimit) << line;
}

// Every shared library that a packaged program or library links comes from a
// package that Depends names (or from the package itself).
TEST_F(DebianPackage, DependsNamesThePackageOfEveryLinkedLibrary) {
  const std::set<std::string> depends = DependedPackages(Field("Depends"));
  std::set<std::string> needed;
  for (const fs::path& file : ElfFiles()) {
    const CommandOutput dynamic = RunCommand(ShellQuote(DVR_TEST_READELF) + " -d " + ShellQuote(file.string()));
    ASSERT_EQ(dynamic.exit_status, 0) << file;
    for (const std::string& line : Lines(dynamic.output)) {
      if (line.find("(NEEDED)") != std::string::npos) needed.insert(Between(line, "[", "]"));
    }
  }
  ASSERT_FALSE(needed.empty());
  for (const std::string& soname : needed) {
    if (fs::exists(Installed("lib/" + soname))) continue;
    const std::set<std::string> holders = PackagesHolding(soname);
    ASSERT_FALSE(holders.empty()) << soname << " is in no installed package";
    std::string holder_names;
    bool named = false;
    for (const std::string& holder : holders) {
      holder_names += " " + holder;
      named = named || depends.count(holder) != 0;
    }
    EXPECT_TRUE(named) << soname << " (in" << holder_names << ") is not in Depends: " << Field("Depends");
  }
}

// The package holds exactly what `cmake --install` installs, with the
// programs and libraries stripped.
TEST_F(DebianPackage, HoldsTheInstallTreeWithItsProgramsAndLibrariesStripped) {
  const std::string prefix = tree_->File("prefix");
  const CommandOutput install =
      RunCommand(ShellQuote(DVR_TEST_CMAKE) + " --install " + ShellQuote(DVR_TEST_BINARY_DIR) + " --prefix " +
                 ShellQuote(prefix) + " 2>&1");
  ASSERT_EQ(install.exit_status, 0) << install.output;
  EXPECT_EQ(TreeEntries(Root() + "/" + kPackagePrefix), TreeEntries(prefix));
  EXPECT_EQ(TreeEntries(Root()).size(), TreeEntries(Root() + "/" + kPackagePrefix).size()) << "files outside /usr";

  const std::vector<fs::path> programs_and_libraries = ElfFiles();
  EXPECT_GE(programs_and_libraries.size(), std::size(kLoadedLibraries) + 2) << "the libraries, dvrhost and dvr-devsim";
  for (const fs::path& file : programs_and_libraries) {
    const CommandOutput sections = RunCommand(ShellQuote(DVR_TEST_READELF) + " -S -W " + ShellQuote(file.string()));
    ASSERT_EQ(sections.exit_status, 0) << file;
    EXPECT_EQ(sections.output.find(" .symtab "), std::string::npos) << file;
    EXPECT_EQ(sections.output.find(" .debug_"), std::string::npos) << file;
  }
}

// dvrhost from the extracted package, with no library path set: it finds its
// libraries, engines and shipped database in the tree beside its bin/ folder
// and runs every step of the demo against its in-process devices.
TEST_F(DebianPackage, ExtractedDvrhostRunsTheWholeDemoWithItsLibrariesFromTheTree) {
  ScopedEnvironment no_library_path("LD_LIBRARY_PATH", nullptr);
  ScopedEnvironment no_library_dir("DVRHOST_LIB_DIR", nullptr);
  const std::string dvrhost = ShellQuote(Installed("bin/dvrhost"));

  const CommandOutput help = RunCommand(dvrhost + " --help 2>&1");
  EXPECT_EQ(help.exit_status, 0) << help.output;
  EXPECT_NE(help.output.find("Usage: dvrhost"), std::string::npos) << help.output;

  const std::string loader_trace = tree_->File("loader");
  fs::create_directory(loader_trace);
  const CommandOutput demo = RunCommand(
      "cd " + ShellQuote(tree_->path()) + " && LD_DEBUG=files LD_DEBUG_OUTPUT=" + ShellQuote(loader_trace + "/trace") +
      " " + dvrhost + " --json demo --seconds " + std::to_string(kDemoSeconds) + " --work-folder " +
      ShellQuote(tree_->File("demo")) + " 2>" + ShellQuote(tree_->File("demo_status.txt")));
  const nlohmann::json summary = nlohmann::json::parse(demo.output, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << demo.output << ReadFile(tree_->File("demo_status.txt"));
  EXPECT_EQ(demo.exit_status, 0) << ReadFile(tree_->File("demo_status.txt"));
  EXPECT_EQ(summary.value("result", std::string()), "done");
  ASSERT_TRUE(summary["steps"].is_array() && !summary["steps"].empty()) << summary.dump();
  for (const nlohmann::json& step : summary["steps"]) {
    EXPECT_EQ(step.value("status", std::string()), "done") << step.dump();
  }

  // The loader's trace names the file behind every library it loaded.
  std::set<std::string> loaded;
  for (const fs::directory_entry& trace : fs::directory_iterator(loader_trace)) {
    for (const std::string& line : Lines(ReadFile(trace.path().string()))) {
      if (line.find("generating link map") != std::string::npos) loaded.insert(Between(line, "file=", " ["));
    }
  }
  for (const char* library : kLoadedLibraries) {
    SCOPED_TRACE(library);
    std::set<std::string> paths;
    for (const std::string& path : loaded) {
      if (fs::path(path).filename().string().rfind(library, 0) == 0) paths.insert(path);
    }
    EXPECT_EQ(paths, std::set<std::string>{(fs::canonical(Installed("lib")) / library).string()});
  }
}

}  // namespace
}  // namespace dvr::test
