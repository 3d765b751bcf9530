// Each deliverable exports exactly the names of its export list: the
// dynamic symbol table that `nm -D --defined-only` prints is the list.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

namespace {

struct Deliverable {
  const char* name;
  const char* library_path;
  const char* export_list_path;
};

constexpr Deliverable kDeliverables[] = {
    {"Streamdesk", DVR_STREAMDESK_LIBRARY_PATH, DVR_STREAMDESK_EXPORT_LIST},
    {"Rewindle", DVR_REWINDLE_LIBRARY_PATH, DVR_REWINDLE_EXPORT_LIST},
    {"Keepbook", DVR_KEEPBOOK_LIBRARY_PATH, DVR_KEEPBOOK_EXPORT_LIST},
};

// The names of an export list: one a line; lines that do not start with a
// letter or an underscore (comments, blank lines) are not names.
std::set<std::string> ReadExportList(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_')) continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    names.insert(name);
  }
  return names;
}

// The names nm prints for the defined dynamic symbols of library; sets
// *ran to false when nm cannot be run or fails.
std::set<std::string> DefinedDynamicSymbols(const std::string& library, bool* ran) {
  const std::string command = std::string("'") + DVR_NM_PROGRAM + "' -D --defined-only '" + library + "' 2>/dev/null";
  std::set<std::string> names;
  FILE* pipe = popen(command.c_str(), "r");
  *ran = pipe != nullptr;
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream words(line);
    std::string value, type, name;
    if (words >> value >> type >> name) names.insert(name);
  }
  *ran = pclose(pipe) == 0;
  return names;
}

// Names the case in test listings.
void PrintTo(const Deliverable& deliverable, std::ostream* out) { *out << deliverable.name; }

class ExportListTest : public testing::TestWithParam<Deliverable> {};

TEST_P(ExportListTest, DynamicSymbolsAreExactlyTheExportList) {
  const Deliverable& deliverable = GetParam();
  bool ran = false;
  const std::set<std::string> symbols = DefinedDynamicSymbols(deliverable.library_path, &ran);
  ASSERT_TRUE(ran) << "nm cannot read " << deliverable.library_path;
  EXPECT_EQ(symbols, ReadExportList(deliverable.export_list_path));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ExportListTest, testing::ValuesIn(kDeliverables),
                         [](const testing::TestParamInfo<Deliverable>& info) { return std::string(info.param.name); });

}  // namespace
