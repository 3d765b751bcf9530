// One or more key tables ("readers") behind one matcher. A line is scanned
// once; for each reader the first row of its table (in table order) whose
// key the line contains is the row that reads the line.
//
// Most lines begin with a key and its "=". What a scan finds in a line's
// text up to its first "=" and the state it stands in there depend on that
// text alone, so they are worked out once, when the set is built, for every
// key up to its "=" and for every entry key followed by a small entry number
// and a known text of the entry's keys. A line that begins with one of these
// known prefixes is scanned from its first "=" on; any other line whole.
// Either way the results are those of a scan of the whole line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// What a known line beginning tells of an entry row found in it: the entry
// number right after the row's key as ReadDecimal reads it, how many bytes
// that reading takes, and which known beginning of the entry key set the
// rest of the line has. The same as reading them from the line.
struct EntryHint {
  static constexpr uint32_t kNoPrefix = UINT32_MAX;
  int32_t number = 0;
  uint32_t consumed = 0;
  uint32_t entry_prefix = kNoPrefix;   // index in the entry key set's known beginnings
};

class ReaderSet {
 public:
  explicit ReaderSet(std::span<const ReaderSpec> readers);
  explicit ReaderSet(std::span<const KeyRow> rows);

  // Calls visit(reader, row, value) for each reader that finds a row for the
  // line, in reader order; value is the rest of the line after the key.
  template <typename Visit>
  void ForEachReader(std::string_view line, Visit&& visit) const {
    ForEachReading(line, [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value, const EntryHint*) {
      visit(reader, row, value);
    });
  }

  // ForEachReader, and for an entry row found in a known line beginning
  // what that beginning tells of the entry (else nullptr):
  // visit(reader, row, value, hint).
  template <typename Visit>
  void ForEachReading(std::string_view line, Visit&& visit) const {
    const KnownPrefix* known = FindKnownPrefix(line);
    if (known == nullptr) {
      ForEachReaderScanningWholeLine(line, [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value) {
        visit(reader, row, value, nullptr);
      });
      return;
    }
    ForEachReadingAfter(*known, line, visit);
  }

  // ForEachReading of the rest of a line after an entry's number (value
  // after hint.consumed), for the entry's key set: the known beginning of
  // the rest comes from the hint.
  template <typename Visit>
  void ForEachEntryReading(std::string_view rest, const EntryHint& hint, Visit&& visit) const {
    if (hint.entry_prefix == EntryHint::kNoPrefix) {
      ForEachReading(rest, visit);
      return;
    }
    ForEachReadingAfter(prefixes_[hint.entry_prefix], rest, visit);
  }

  // The same results as ForEachReader, by a scan of the whole line.
  template <typename Visit>
  void ForEachReaderScanningWholeLine(std::string_view line, Visit&& visit) const {
    Findings findings;
    matcher_.ForEachMatch(line, [&](uint32_t key, std::size_t begin) { Note(findings, key, begin); });
    Report(findings, line, visit);
  }

  std::span<const ReaderSpec> readers() const { return readers_; }
  // How many line beginnings are known when the set is built.
  std::size_t known_prefix_count() const { return prefixes_.size(); }

 private:
  static constexpr uint32_t kNoRow = UINT32_MAX;
  struct KeyRef {
    uint32_t reader;
    uint32_t row;
  };
  // For each reader the first row found so far and where its value begins.
  struct Findings {
    std::array<uint32_t, kMaxReaders> best;
    std::array<uint32_t, kMaxReaders> value_begin{};
    Findings() { best.fill(kNoRow); }
    // True when the row comes before the reader's row found so far.
    bool Note(uint32_t reader, uint32_t row, uint32_t begin) {
      if (row >= best[reader]) return false;
      best[reader] = row;
      value_begin[reader] = begin;
      return true;
    }
  };
  struct Finding {
    uint32_t reader;
    uint32_t row;
    uint32_t value_begin;
    bool has_hint = false;
    EntryHint hint{};
  };
  // A known line beginning, up to and with its only "=".
  struct KnownPrefix {
    uint64_t hash;
    uint32_t text_begin;        // in prefix_texts_
    uint32_t length;
    KeyMatcher::State state;    // after the text
    uint32_t findings_begin;    // in prefix_findings_, in reader order
    uint32_t findings_count;
  };

  // Entry numbers from 1 up to this one are part of the known prefixes.
  static constexpr int32_t kKnownEntryNumbers = 64;

  static std::vector<std::string_view> Keys(std::span<const ReaderSpec> readers);
  // The length of text up to and with its first "=" (0 when it has none)
  // and a hash of that part.
  struct PrefixScan {
    std::size_t length;
    uint64_t hash;
  };
  static PrefixScan ScanPrefix(const char* text, std::size_t length);
  static bool SameText(const char* left, const char* right, std::size_t length);
  void LearnPrefixes();
  static std::optional<EntryHint> HintOf(const KeyRow& row, std::string_view text, std::size_t value_begin);

  // The readings of a line that begins with `known`.
  template <typename Visit>
  void ForEachReadingAfter(const KnownPrefix& known, std::string_view line, Visit& visit) const {
    const std::span<const Finding> known_findings(prefix_findings_.data() + known.findings_begin, known.findings_count);
    // The findings of the prefix are taken over only when the rest of the
    // line holds a key too, which is rare.
    std::optional<Findings> findings;
    bool found_more = false;
    matcher_.Resume(line, known.length, known.state, [&](uint32_t key, std::size_t begin) {
      if (!findings) {
        findings.emplace();
        for (const Finding& finding : known_findings) findings->Note(finding.reader, finding.row, finding.value_begin);
      }
      found_more |= Note(*findings, key, begin);
    });
    if (found_more) {
      Report(*findings, line, [&](const ReaderSpec& reader, const KeyRow& row, std::string_view value) {
        visit(reader, row, value, nullptr);
      });
      return;
    }
    for (const Finding& finding : known_findings) {
      const ReaderSpec& reader = readers_[finding.reader];
      visit(reader, reader.rows[finding.row], line.substr(finding.value_begin), finding.has_hint ? &finding.hint : nullptr);
    }
  }
  const KnownPrefix* FindKnownPrefix(std::string_view line) const;

  bool Note(Findings& findings, uint32_t key, std::size_t begin) const {
    const KeyRef& ref = keys_[key];
    const KeyRow& row = readers_[ref.reader].rows[ref.row];
    if (row.at_line_start && begin != 0) return false;
    return findings.Note(ref.reader, ref.row, static_cast<uint32_t>(begin + row.key.size()));
  }

  template <typename Visit>
  void Report(const Findings& findings, std::string_view line, Visit&& visit) const {
    for (std::size_t reader = 0; reader < readers_.size(); ++reader) {
      if (findings.best[reader] == kNoRow) continue;
      visit(readers_[reader], readers_[reader].rows[findings.best[reader]], line.substr(findings.value_begin[reader]));
    }
  }

  std::vector<ReaderSpec> readers_;
  std::vector<KeyRef> keys_;
  KeyMatcher matcher_;
  std::string prefix_texts_;
  std::vector<KnownPrefix> prefixes_;
  std::vector<Finding> prefix_findings_;
  // Open addressing by hash. A slot holds the upper half of its prefix's
  // hash, so that a probe reads a prefix only when that half matches.
  struct PrefixSlot {
    uint32_t hash_high;
    uint32_t index;   // index + 1 into prefixes_, 0 when free
  };
  std::vector<PrefixSlot> prefix_slots_;
};

// The reader set of one constant key table, built at its first use.
template <const auto& Rows>
const ReaderSet& ReadersOf() {
  static const ReaderSet readers{std::span<const KeyRow>(Rows)};
  return readers;
}

}  // namespace dvr::devconfig
