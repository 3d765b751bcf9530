// The Debian packages as a user gets them: `cpack -G DEB` run in the build
// folder makes the runtime, development and tools packages; their control
// fields and control files, which package holds each file, their files
// together against the install tree, lintian's verdict, and the dvrhost
// inside them running the whole demo from the extracted packages alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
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

constexpr const char kVersion[] = DVR_TEST_PROJECT_VERSION;
constexpr const char kSoVersion[] = DVR_TEST_SOVERSION;
constexpr const char kPackagePrefix[] = "usr";  // the packages install under /usr
constexpr const char kLibraryFolder[] = "usr/" DVR_TEST_INSTALL_LIBDIR;  // the multiarch folder
constexpr std::size_t kDescriptionLineLimit = 80;  // Debian's longest line of a Description
constexpr int kDemoSeconds = 3;
constexpr const char kPackagesFolder[] = DVR_TEST_PACKAGES;  // out/*.deb, root/, one/<package>/

// The three packages, as Debian splits a C library: the libraries in a
// runtime package named after their soname version, what a linker and a
// compiler need in the -dev package, the reference host side in the tools
// package. The runtime and tools packages hold shared libraries in the
// loader's folders, so they carry shlibs and the ldconfig trigger.
struct PackageRule {
  const char* name;
  const char* section;
  const char* depends_exactly;  // the packages of the same build it needs at this version
  bool holds_shared_libraries;
};
constexpr PackageRule kPackages[] = {
    {DVR_TEST_RUNTIME_PACKAGE, "libs", "", true},
    {DVR_TEST_DEVELOPMENT_PACKAGE, "libdevel", DVR_TEST_RUNTIME_PACKAGE " " DVR_TEST_TOOLS_PACKAGE, false},
    {DVR_TEST_TOOLS_PACKAGE, "video", DVR_TEST_RUNTIME_PACKAGE, true},
#ifdef DVR_TEST_VIEWER_PACKAGE
    {DVR_TEST_VIEWER_PACKAGE, "video", DVR_TEST_RUNTIME_PACKAGE " " DVR_TEST_TOOLS_PACKAGE, false},
#endif
};
// The packages with lintian overrides (packaging/lintian/): runtime and tools.
constexpr std::size_t kOverridingPackages = 2;
#ifdef DVR_TEST_VIEWER_PACKAGE
constexpr std::size_t kPrograms = 3;  // dvrhost, dvr-devsim and dvrviewer
#else
constexpr std::size_t kPrograms = 2;
#endif

// Which package holds a path under usr/ (lib/ stands for the multiarch
// folder): the first pattern that matches it. Every package also holds its
// own copyright file, changelog and lintian overrides.
struct PathRule {
  const char* pattern;
  const char* package;
};
constexpr PathRule kPathRules[] = {
    {"lib/lib(Streamdesk|Rewindle|Keepbook)\\.so\\.[0-9.]+", DVR_TEST_RUNTIME_PACKAGE},
    {"lib/lib(Streamdesk|Rewindle|Keepbook|DvrLiveEngine|ReferencePlaybackEngine)\\.so", DVR_TEST_DEVELOPMENT_PACKAGE},
    {"include/dvr/[a-z_]+\\.h", DVR_TEST_DEVELOPMENT_PACKAGE},
    {"lib/pkgconfig/dvr-(viewer|reference-engines)\\.pc", DVR_TEST_DEVELOPMENT_PACKAGE},
    {"lib/cmake/DvrViewer/DvrViewerConfig(Version)?\\.cmake", DVR_TEST_DEVELOPMENT_PACKAGE},
    {"lib/lib(Capturist|DvrLiveEngine|ReferencePlaybackEngine)\\.so\\.[0-9.]+", DVR_TEST_TOOLS_PACKAGE},
    {"lib/libCapturist\\.so", DVR_TEST_TOOLS_PACKAGE},  // the name libRewindle loads the companion by
    {"bin/(dvrhost|dvr-devsim)", DVR_TEST_TOOLS_PACKAGE},
    {"share/man/man1/(dvrhost|dvr-devsim)\\.1\\.gz", DVR_TEST_TOOLS_PACKAGE},
    {"share/dvr-viewer/(DvrData\\.mdb|schema\\.sql)", DVR_TEST_TOOLS_PACKAGE},
#ifdef DVR_TEST_VIEWER_PACKAGE
    {"bin/dvrviewer", DVR_TEST_VIEWER_PACKAGE},
    {"share/man/man1/dvrviewer\\.1\\.gz", DVR_TEST_VIEWER_PACKAGE},
    {"share/applications/dvrviewer\\.desktop", DVR_TEST_VIEWER_PACKAGE},
#endif
};

// The package whose own Debian file (copyright, changelog, lintian
// overrides) path (relative to the root) is, or "".
std::string DebianFileOwner(const std::string& path) {
  for (const PackageRule& package : kPackages) {
    const std::string name = package.name;
    if (path == "usr/share/doc/" + name + "/copyright" || path == "usr/share/doc/" + name + "/changelog.gz" ||
        path == "usr/share/lintian/overrides/" + name) {
      return name;
    }
  }
  return std::string();
}

// The package that path (relative to the root) belongs in, or "".
std::string ExpectedPackage(const std::string& path) {
  if (const std::string owner = DebianFileOwner(path); !owner.empty()) return owner;
  if (path.rfind("usr/", 0) != 0) return std::string();
  const std::string library_folder = std::string(kLibraryFolder) + "/";
  const std::string under_usr =
      path.rfind(library_folder, 0) == 0 ? "lib/" + path.substr(library_folder.size()) : path.substr(4);
  for (const PathRule& rule : kPathRules) {
    if (std::regex_match(under_usr, std::regex(rule.pattern))) return rule.package;
  }
  return std::string();
}

// What dvrhost loads with dlopen, and libRewindle loads from its own folder:
// the soname files, which the runtime and tools packages hold, and the
// companion library by its fixed name.
const std::vector<std::string> kLoadedLibraries = {
    std::string("libStreamdesk.so.") + kSoVersion,  std::string("libRewindle.so.") + kSoVersion,
    std::string("libKeepbook.so.") + kSoVersion,    std::string("libDvrLiveEngine.so.") + kSoVersion,
    std::string("libReferencePlaybackEngine.so.") + kSoVersion, "libCapturist.so"};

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

// The loader's trace (LD_DEBUG=files, one file per process in folder) names
// the file behind every library loaded: each of libraries (by the name it
// was loaded under) came from the packages' tree, and no other file of the
// same stem was loaded.
void ExpectLoadedFromTheTree(const std::string& folder, const std::vector<std::string>& libraries);

// The packages that the setup test debian_packages_made made and extracted
// (tests/install/make_packages.cmake), read by every case, with a scratch
// folder of the case's own.
class DebianPackages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(kPackagesFolder + std::string("/out"), error)) {
      if (entry.path().extension() == ".deb") files_.push_back(entry.path());
    }
    std::sort(files_.begin(), files_.end());
  }
  static void TearDownTestSuite() { files_.clear(); }

  void SetUp() override {
    ASSERT_EQ(files_.size(), std::size(kPackages)) << "made by the test debian_packages_made in " << kPackagesFolder;
  }

  static std::string PackageName(const fs::path& file) {
    return Trimmed(RunCommand(ShellQuote(DVR_TEST_DPKG_DEB) + " -f " + ShellQuote(file.string()) + " Package").output);
  }
  // The .deb of the package named name, or an empty path.
  static fs::path File(const std::string& name) {
    for (const fs::path& file : files_) {
      if (PackageName(file) == name) return file;
    }
    return fs::path();
  }

  static std::string Root() { return kPackagesFolder + std::string("/root"); }
  // The tree of one package alone.
  static std::string PackageRoot(const std::string& name) { return kPackagesFolder + std::string("/one/") + name; }
  static std::string Installed(const std::string& path) { return Root() + "/" + kPackagePrefix + "/" + path; }

  static std::string Field(const std::string& package, const std::string& name) {
    return Trimmed(
        RunCommand(ShellQuote(DVR_TEST_DPKG_DEB) + " -f " + ShellQuote(File(package).string()) + " " + name).output);
  }
  // A control file of the package (shlibs, triggers, ...), "" when it has none.
  static std::string ControlFile(const std::string& package, const std::string& name) {
    return RunCommand(ShellQuote(DVR_TEST_DPKG_DEB) + " -I " + ShellQuote(File(package).string()) + " " + name +
                      " 2>/dev/null")
        .output;
  }

  static std::vector<fs::path> ElfFiles(const std::string& root) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && !entry.is_symlink() && IsElf(entry.path())) files.push_back(entry.path());
    }
    return files;
  }
  static std::string Dynamic(const fs::path& file) {
    const CommandOutput dynamic = RunCommand(ShellQuote(DVR_TEST_READELF) + " -d " + ShellQuote(file.string()));
    EXPECT_EQ(dynamic.exit_status, 0) << file;
    return dynamic.output;
  }

  static std::vector<fs::path> files_;
  TemporaryFolder scratch_;
};

std::vector<fs::path> DebianPackages::files_;

void ExpectLoadedFromTheTree(const std::string& folder, const std::vector<std::string>& libraries) {
  std::set<std::string> loaded;
  for (const fs::directory_entry& trace : fs::directory_iterator(folder)) {
    for (const std::string& line : Lines(ReadFile(trace.path().string()))) {
      if (line.find("generating link map") != std::string::npos) loaded.insert(Between(line, "file=", " ["));
    }
  }
  const fs::path tree_libraries = fs::canonical(kPackagesFolder + std::string("/root/") + kLibraryFolder);
  for (const std::string& library : libraries) {
    SCOPED_TRACE(library);
    const std::string stem = library.substr(0, library.find(".so") + 3);
    std::set<std::string> paths;
    for (const std::string& path : loaded) {
      if (fs::path(path).filename().string().rfind(stem, 0) == 0) paths.insert(path);
    }
    EXPECT_EQ(paths, std::set<std::string>{(tree_libraries / library).string()});
  }
}

TEST_F(DebianPackages, ControlFieldsNameEachPackageItsVersionMaintainerAndDescription) {
  const std::string architecture = Trimmed(RunCommand(ShellQuote(DVR_TEST_DPKG) + " --print-architecture").output);
  ASSERT_FALSE(architecture.empty());
  for (const PackageRule& package : kPackages) {
    SCOPED_TRACE(package.name);
    ASSERT_FALSE(File(package.name).empty()) << "no package " << package.name;
    EXPECT_EQ(Field(package.name, "Version"), kVersion);
    EXPECT_EQ(Field(package.name, "Architecture"), architecture);
    EXPECT_EQ(File(package.name).filename().string(),
              std::string(package.name) + "_" + kVersion + "_" + architecture + ".deb");
    EXPECT_TRUE(IsNameAndMailAddress(Field(package.name, "Maintainer"))) << Field(package.name, "Maintainer");
    EXPECT_EQ(Field(package.name, "Section"), package.section);

    // A synopsis, then an extended description of several lines.
    const std::vector<std::string> lines = Lines(Field(package.name, "Description"));
    ASSERT_GE(lines.size(), 3u) << Field(package.name, "Description");
    EXPECT_NE(lines[0].find_first_not_of(' '), std::string::npos) << "an empty synopsis";
    for (const std::string& line : lines) EXPECT_LE(line.size(), kDescriptionLineLimit) << line;
  }
  // The runtime package is named after the libraries' soname version.
  EXPECT_EQ(std::string(DVR_TEST_RUNTIME_PACKAGE).substr(std::strlen(DVR_TEST_RUNTIME_PACKAGE) - std::strlen(kSoVersion)),
            kSoVersion);
}

// Each file is in the package its kind belongs in, and each package holds its
// copyright file and changelog.
TEST_F(DebianPackages, EachPackageHoldsItsPartOfTheSplit) {
  for (const PackageRule& package : kPackages) {
    SCOPED_TRACE(package.name);
    const std::map<std::string, std::string> entries = TreeEntries(PackageRoot(package.name));
    ASSERT_FALSE(entries.empty());
    for (const auto& [path, kind] : entries) EXPECT_EQ(ExpectedPackage(path), package.name) << path << " " << kind;
    const std::string doc = PackageRoot(package.name) + "/usr/share/doc/" + package.name;
    EXPECT_TRUE(fs::is_regular_file(doc + "/copyright"));
    EXPECT_TRUE(fs::is_regular_file(doc + "/changelog.gz"));
  }
  // Every library of the loader's folder carries a versioned soname, with the
  // soname link beside it.
  std::size_t libraries = 0;
  for (const fs::path& file : ElfFiles(Root())) {
    if (file.parent_path() != fs::path(Root()) / kLibraryFolder) continue;
    ++libraries;
    const std::string soname = Between(Dynamic(file), "Library soname: [", "]");
    EXPECT_EQ(soname.substr(soname.find(".so.") + 4), kSoVersion) << file;
    EXPECT_EQ(fs::canonical(file.parent_path() / soname), fs::canonical(file)) << soname;
  }
  EXPECT_EQ(libraries, 6u) << "the three libraries, the companion library and the two engines";
}

// Depends names the package of every library that a packaged program or
// library links (or the package that holds it), and the packages of this
// build each needs, at exactly this version.
TEST_F(DebianPackages, DependsNamesThePackageOfEveryLinkedLibrary) {
  for (const PackageRule& package : kPackages) {
    SCOPED_TRACE(package.name);
    const std::string depends_field = Field(package.name, "Depends");
    const std::set<std::string> depends = DependedPackages(depends_field);
    for (const std::string& needed : Split(package.depends_exactly, " ")) {
      if (needed.empty()) continue;
      EXPECT_NE(depends_field.find(needed + " (= " + kVersion + ")"), std::string::npos) << depends_field;
    }
    std::set<std::string> sonames;
    for (const fs::path& file : ElfFiles(PackageRoot(package.name))) {
      for (const std::string& line : Lines(Dynamic(file))) {
        if (line.find("(NEEDED)") != std::string::npos) sonames.insert(Between(line, "[", "]"));
      }
    }
    for (const std::string& soname : sonames) {
      if (fs::exists(PackageRoot(package.name) + "/" + kLibraryFolder + "/" + soname)) continue;
      const std::set<std::string> holders = PackagesHolding(soname);
      ASSERT_FALSE(holders.empty()) << soname << " is in no installed package";
      std::string holder_names;
      bool named = false;
      for (const std::string& holder : holders) {
        holder_names += " " + holder;
        named = named || depends.count(holder) != 0;
      }
      EXPECT_TRUE(named) << soname << " (in" << holder_names << ") is not in Depends: " << depends_field;
    }
  }
}

// A package with shared libraries in the loader's folder names each in its
// shlibs file, for the packages linked with them, and activates the ldconfig
// trigger; the others have neither.
TEST_F(DebianPackages, LibraryPackagesCarryShlibsAndTheLdconfigTrigger) {
  for (const PackageRule& package : kPackages) {
    SCOPED_TRACE(package.name);
    std::set<std::string> expected;
    for (const fs::path& file : ElfFiles(PackageRoot(package.name))) {
      const std::string soname = Between(Dynamic(file), "Library soname: [", "]");
      if (soname.empty()) continue;
      const std::size_t so = soname.find(".so.");
      expected.insert(soname.substr(0, so) + " " + soname.substr(so + 4) + " " + package.name + " (>= " + kVersion +
                      ")");
    }
    EXPECT_EQ(!expected.empty(), package.holds_shared_libraries);
    const std::vector<std::string> shlibs = Lines(ControlFile(package.name, "shlibs"));
    EXPECT_EQ(std::set<std::string>(shlibs.begin(), shlibs.end()), expected);
    EXPECT_EQ(Trimmed(ControlFile(package.name, "triggers")),
              package.holds_shared_libraries ? "activate-noawait ldconfig" : "");
  }
}

// The packages together hold exactly what `cmake --install` installs, and
// each its own Debian files, with the programs and libraries stripped.
TEST_F(DebianPackages, TogetherHoldTheInstallTreeWithTheirProgramsAndLibrariesStripped) {
  const std::string prefix = scratch_.File("prefix");
  const CommandOutput install =
      RunCommand(ShellQuote(DVR_TEST_CMAKE) + " --install " + ShellQuote(DVR_TEST_BINARY_DIR) + " --prefix " +
                 ShellQuote(prefix) + " 2>&1");
  ASSERT_EQ(install.exit_status, 0) << install.output;
  std::map<std::string, std::string> packaged = TreeEntries(Root());
  std::size_t debian_files = 0;
  for (auto entry = packaged.begin(); entry != packaged.end();) {
    if (DebianFileOwner(entry->first).empty()) {
      ++entry;
    } else {
      entry = packaged.erase(entry);
      ++debian_files;
    }
  }
  EXPECT_EQ(debian_files, 2 * std::size(kPackages) + kOverridingPackages) << "a copyright file and a changelog each, and overrides";
  std::map<std::string, std::string> installed;
  for (const auto& [path, kind] : TreeEntries(prefix)) installed[std::string(kPackagePrefix) + "/" + path] = kind;
  EXPECT_EQ(packaged, installed);

  const std::vector<fs::path> programs_and_libraries = ElfFiles(Root());
  EXPECT_EQ(programs_and_libraries.size(), kLoadedLibraries.size() + kPrograms) << "the libraries and the programs";
  for (const fs::path& file : programs_and_libraries) {
    const CommandOutput sections = RunCommand(ShellQuote(DVR_TEST_READELF) + " -S -W " + ShellQuote(file.string()));
    ASSERT_EQ(sections.exit_status, 0) << file;
    EXPECT_EQ(sections.output.find(" .symtab "), std::string::npos) << file;
    EXPECT_EQ(sections.output.find(" .debug_"), std::string::npos) << file;
  }
}

// The packaged pkg-config files name /usr itself, with no path climbing out
// of their folder, and the files they name are in the packages.
TEST_F(DebianPackages, PkgConfigFilesNameUsrWithoutRelativePaths) {
  const std::string folder = Root() + "/" + kLibraryFolder + "/pkgconfig";
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    ++files;
    const std::string text = ReadFile(entry.path().string());
    EXPECT_EQ(text.find(".."), std::string::npos) << entry.path() << ":\n" << text;
    EXPECT_NE(text.find("\nprefix=/usr\n"), std::string::npos) << entry.path() << ":\n" << text;
  }
  EXPECT_EQ(files, 2u);
  for (const char* variable : {"streamdesk", "rewindle", "keepbook", "capturist", "database", "includedir"}) {
    const std::string path = Trimmed(RunCommand("PKG_CONFIG_LIBDIR=" + ShellQuote(folder) + " " +
                                                ShellQuote(DVR_TEST_PKG_CONFIG) + " --variable=" + variable +
                                                " dvr-viewer")
                                         .output);
    EXPECT_EQ(path.rfind("/usr/", 0), 0u) << variable << "=" << path;
    EXPECT_TRUE(fs::exists(Root() + path)) << variable << "=" << path;
  }
}

#ifdef DVR_TEST_LINTIAN
// lintian, as Debian runs it on every package, finds no error and no warning
// that the packages do not override with a reason (packaging/lintian/).
TEST_F(DebianPackages, LintianFindsNoErrorOrUnexplainedWarning) {
  std::string files;
  for (const fs::path& file : files_) files += " " + ShellQuote(file.string());
  const CommandOutput lintian =
      RunCommand(ShellQuote(DVR_TEST_LINTIAN) + " --pedantic --fail-on error,warning,pedantic" + files + " 2>&1");
  EXPECT_EQ(lintian.exit_status, 0) << lintian.output;
  for (const std::string& line : Lines(lintian.output)) {
    EXPECT_NE(line.substr(0, 3), "E: ") << line;
    EXPECT_NE(line.substr(0, 3), "W: ") << line;
  }
}
#endif

// dvrhost from the extracted packages, with no library path set: it finds
// its libraries, engines and shipped database in the tree beside its bin/
// folder, by the names the runtime and tools packages hold, runs every step
// of the demo against its in-process devices, names its work folder and
// removes it after the run passed.
TEST_F(DebianPackages, ExtractedDvrhostRunsTheWholeDemoWithItsLibrariesFromTheTree) {
  ScopedEnvironment no_library_path("LD_LIBRARY_PATH", nullptr);
  ScopedEnvironment no_library_dir("DVRHOST_LIB_DIR", nullptr);
  const std::string temporary = scratch_.File("tmp");
  fs::create_directory(temporary);
  ScopedEnvironment temporary_folder("TMPDIR", temporary.c_str());
  const std::string dvrhost = ShellQuote(Installed("bin/dvrhost"));

  const CommandOutput help = RunCommand(dvrhost + " --help 2>&1");
  EXPECT_EQ(help.exit_status, 0) << help.output;
  EXPECT_NE(help.output.find("Usage: dvrhost"), std::string::npos) << help.output;

  const std::string loader_trace = scratch_.File("loader");
  fs::create_directory(loader_trace);
  const std::string status = scratch_.File("demo_status.txt");
  const CommandOutput demo = RunCommand(
      "cd " + ShellQuote(scratch_.path()) + " && LD_DEBUG=files LD_DEBUG_OUTPUT=" + ShellQuote(loader_trace + "/trace") +
      " " + dvrhost + " --json demo --seconds " + std::to_string(kDemoSeconds) + " 2>" + ShellQuote(status));
  const nlohmann::json summary = nlohmann::json::parse(demo.output, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << demo.output << ReadFile(status);
  EXPECT_EQ(demo.exit_status, 0) << ReadFile(status);
  EXPECT_EQ(summary.value("result", std::string()), "done");
  ASSERT_TRUE(summary["steps"].is_array() && !summary["steps"].empty()) << summary.dump();
  for (const nlohmann::json& step : summary["steps"]) {
    EXPECT_EQ(step.value("status", std::string()), "done") << step.dump();
  }

  // The work folder was a new one under TMPDIR, named at the start and
  // removed at the end.
  std::string work_folder;
  for (const nlohmann::json& step : summary["steps"]) {
    if (step.value("step", std::string()) == "folders") work_folder = step.value("work_folder", std::string());
  }
  ASSERT_FALSE(work_folder.empty()) << summary.dump();
  EXPECT_EQ(fs::path(work_folder).parent_path(), fs::path(temporary)) << work_folder;
  const std::string messages = ReadFile(status);
  EXPECT_NE(messages.find("work folder " + work_folder + "\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find("removed the work folder " + work_folder), std::string::npos) << messages;
  EXPECT_FALSE(fs::exists(work_folder));

  ExpectLoadedFromTheTree(loader_trace, kLoadedLibraries);
}

#ifdef DVR_TEST_VIEWER_PACKAGE
// dvrviewer from the extracted packages, offscreen and with no library path
// set: it finds its libraries and engine in the tree by the soname file
// names, makes the user's database from the shipped one, shows simulated
// devices and writes its window as a PNG picture.
TEST_F(DebianPackages, ExtractedDvrviewerShowsSimulatedDevicesWithItsLibrariesFromTheTree) {
  ScopedEnvironment no_library_path("LD_LIBRARY_PATH", nullptr);
  ScopedEnvironment no_library_dir("DVRHOST_LIB_DIR", nullptr);
  ScopedEnvironment offscreen("QT_QPA_PLATFORM", "offscreen");
  ScopedEnvironment no_sound("DVR_AUDIO_DEVICE", "null");
  const std::string home = scratch_.File("home");
  fs::create_directory(home);
  ScopedEnvironment home_folder("HOME", home.c_str());
  ScopedEnvironment config_folder("XDG_CONFIG_HOME", (home + "/config").c_str());
  ScopedEnvironment data_folder("XDG_DATA_HOME", (home + "/data").c_str());
  const std::string loader_trace = scratch_.File("loader");
  fs::create_directory(loader_trace);
  const std::string screenshot = scratch_.File("viewer.png");
  const CommandOutput viewer = RunCommand(
      "cd " + ShellQuote(scratch_.path()) + " && LD_DEBUG=files LD_DEBUG_OUTPUT=" + ShellQuote(loader_trace + "/trace") +
      " " + ShellQuote(Installed("bin/dvrviewer")) + " --simulate --connect --screenshot " + ShellQuote(screenshot) +
      " --after 2 2>&1");
  EXPECT_EQ(viewer.exit_status, 0) << viewer.output;
  EXPECT_EQ(ReadFile(screenshot).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_TRUE(fs::is_regular_file(home + "/data/dvr/dvrviewer/DvrData.mdb"));
  const std::string soversion = kSoVersion;
  ExpectLoadedFromTheTree(loader_trace, {"libStreamdesk.so." + soversion, "libKeepbook.so." + soversion,
                                         "libDvrLiveEngine.so." + soversion, "libCapturist.so"});
}
#endif

}  // namespace
}  // namespace dvr::test
