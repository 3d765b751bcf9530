// One or more key tables ("readers") behind one matcher. A line is scanned
// once; for each reader the first row of its table (in table order) whose
// key the line contains is the row that reads the line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "devconfig/key_matcher.h"
#include "devconfig/key_rows.h"

namespace dvr::devconfig {

// A key table and where its record lies in the record passed to the parser.
struct ReaderSpec {
  std::span<const KeyRow> rows;
  uint32_t record_offset = 0;
};

inline constexpr std::size_t kMaxReaders = 9;

class ReaderSet {
 public:
  explicit ReaderSet(std::span<const ReaderSpec> readers);
  explicit ReaderSet(std::span<const KeyRow> rows);

  // Calls visit(reader, row, value) for each reader that finds a row for the
  // line, in reader order; value is the rest of the line after the key.
  template <typename Visit>
  void ForEachReader(std::string_view line, Visit&& visit) const {
    std::array<uint32_t, kMaxReaders> best;
    std::array<uint32_t, kMaxReaders> value_begin{};
    best.fill(kNoRow);
    matcher_.ForEachMatch(line, [&](uint32_t key, std::size_t begin) {
      const KeyRef& ref = keys_[key];
      const KeyRow& row = readers_[ref.reader].rows[ref.row];
      if (row.at_line_start && begin != 0) return;
      if (ref.row < best[ref.reader]) {
        best[ref.reader] = ref.row;
        value_begin[ref.reader] = static_cast<uint32_t>(begin + row.key.size());
      }
    });
    for (std::size_t reader = 0; reader < readers_.size(); ++reader) {
      if (best[reader] == kNoRow) continue;
      visit(readers_[reader], readers_[reader].rows[best[reader]], line.substr(value_begin[reader]));
    }
  }

 private:
  static constexpr uint32_t kNoRow = UINT32_MAX;
  struct KeyRef {
    uint32_t reader;
    uint32_t row;
  };
  static std::vector<std::string_view> Keys(std::span<const ReaderSpec> readers);

  std::vector<ReaderSpec> readers_;
  std::vector<KeyRef> keys_;
  KeyMatcher matcher_;
};

// The reader set of one constant key table, built at its first use.
template <const auto& Rows>
const ReaderSet& ReadersOf() {
  static const ReaderSet readers{std::span<const KeyRow>(Rows)};
  return readers;
}

}  // namespace dvr::devconfig
