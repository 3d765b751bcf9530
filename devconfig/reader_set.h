// One or more key tables ("readers") behind one matcher. For each reader
// the first row of its table (in table order) whose key the line contains
// is the row that reads the line.
//
// Most lines begin with a key and its "=". What a scan finds in a line's
// text up to its first "=" and the state it stands in there depend on that
// text alone, so they are worked out once, when the set is built, for every
// key up to its "=" and for every entry key followed by a small entry number
// and a known text of the entry's keys, and kept in one record per such
// known beginning, together with the readings planned from it through the
// entries. A line that begins with a known beginning and whose rest after
// the "=" can hold no key of the set nor of the entry sets below it is read
// from the record alone; one whose rest may hold a key is scanned from its
// first "=" on; any other line whole. Either way the results are those of a
// scan of the whole line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devconfig/key_matcher.h"
#include "devconfig/key_rows.h"
#include "devconfig/key_tail_filter.h"
#include "devconfig/planned_reading.h"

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
    Dispatch<false>(line, FindKnownPrefix(line, FirstEqualsInReach(line)), [](const PlannedReading&) {}, visit);
  }

  // Where a run of lines read one after another through one set stands.
  // Devices send their lines in about the order of the tables, and the
  // known beginnings are kept in that order, so the beginning after the
  // last line's is tried first. What is tried is checked like any other
  // lookup, so a position carried to another set costs only a miss.
  class Position {
   private:
    friend class ReaderSet;
    std::size_t next_ = 0;   // the record after the last line's
  };

  // The readings of a line whose first "=" lies at `equals` (npos when it
  // has none), as the line split found it, the line following those read
  // at `position`: read_planned(planned) for each reading planned from the
  // line's beginning when the line is read from its record and the record
  // has a plan, else visit(reader, row, value) as ForEachReader does.
  template <typename ReadPlanned, typename Visit>
  void ForEachReading(std::string_view line, std::size_t equals, Position& position, ReadPlanned&& read_planned,
                      Visit&& visit) const {
    const KnownPrefix* known = FindKnownPrefixAfter(position, line, equals);
    // A line of no known beginning leaves the position where it was.
    if (known != nullptr) position.next_ = static_cast<std::size_t>(known - records_.data()) + 1;
    Dispatch<true>(line, known, read_planned, visit);
  }

  // The same results as ForEachReader, by a scan of the whole line.
  template <typename Visit>
  void ForEachReaderScanningWholeLine(std::string_view line, Visit&& visit) const {
    Findings findings;
    matcher_.ForEachMatch(line, [&](uint32_t key, std::size_t begin) { Note(findings, key, begin); });
    Report(findings, line, visit);
  }

  std::span<const ReaderSpec> readers() const { return readers_; }
  // How many line beginnings are known when the set is built, and how many
  // of them are read through planned readings.
  std::size_t known_prefix_count() const { return records_.size(); }
  std::size_t planned_prefix_count() const;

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
    uint16_t row;
    uint16_t value_begin;
    uint8_t reader;
  };
  // Longest known beginning, and most readers finding a row in one. What
  // reading most lines needs fills one cache line per beginning; the rest
  // lies apart.
  static constexpr std::size_t kKnownTextCapacity = 40;
  static constexpr std::size_t kKnownFindings = 3;
  using FindingList = std::array<Finding, kKnownFindings>;
  // A known line beginning, up to and with its only "=".
  struct alignas(64) KnownPrefix {
    char text[kKnownTextCapacity];   // zeros after the text
    // When the beginning's plan is one reading outside picked entries with
    // a direct reader (most lines): that reading, else direct is null.
    RowReader direct;
    const KeyRow* direct_row;
    uint32_t direct_holder;
    uint8_t direct_value_begin;
    uint8_t length;
    // The findings are those of the whole line when the rest after the "="
    // holds no key: no key is under way at the "=".
    bool read_from_record;
    // read_from_record, and every finding's readings are planned, through
    // entries whose beginnings are planned too.
    bool planned;
  };
  static_assert(sizeof(KnownPrefix) == 64);
  struct PrefixDetails {
    KeyMatcher::State state = KeyMatcher::kStart;   // after the text, settled
    uint32_t plan_first = 0;                         // the planned readings, in plans_
    uint32_t plan_count = 0;
    uint32_t findings_count = 0;                     // in reader order
    FindingList findings{};
  };
  const PrefixDetails& DetailsOf(const KnownPrefix& known) const {
    return details_[static_cast<std::size_t>(&known - records_.data())];
  }

  // Entry numbers from 1 up to this one are part of the known prefixes.
  static constexpr int32_t kKnownEntryNumbers = 64;

  static std::vector<std::string_view> Keys(std::span<const ReaderSpec> readers);
  static std::vector<std::string_view> ReachableKeys(std::span<const ReaderSpec> readers);
  // Inline in the lookup, which calls nothing else.
  [[gnu::always_inline]] static uint64_t HashOf(const char* text, std::size_t length);
  [[gnu::always_inline]] static bool SameText(const char* left, const char* right, std::size_t length);
  void LearnPrefixes();
  std::optional<std::pair<KnownPrefix, PrefixDetails>> KnownPrefixOf(const std::string& text);
  static bool PlanFinding(const KeyRow& row, std::string_view text, std::size_t value_begin, uint32_t holder,
                          std::vector<PlannedReading>& plan);
  // Where the first "=" lies when a known beginning can end there, else npos.
  static std::size_t FirstEqualsInReach(std::string_view line);
  const KnownPrefix* FindKnownPrefix(std::string_view line, std::size_t equals) const;
  // FindKnownPrefix, trying the record after the last line's first.
  const KnownPrefix* FindKnownPrefixAfter(const Position& position, std::string_view line, std::size_t equals) const;

  template <bool kUsePlans, typename ReadPlanned, typename Visit>
  void Dispatch(std::string_view line, const KnownPrefix* known, ReadPlanned&& read_planned, Visit&& visit) const {
    if (known == nullptr) {
      ForEachReaderScanningWholeLine(line, visit);
      return;
    }
    if (known->read_from_record && !tail_filter_.MayHoldKey(line.substr(known->length))) {
      if (kUsePlans && known->planned) {
        if (known->direct != nullptr) {
          read_planned(PlannedReading{.row = known->direct_row, .direct = known->direct, .holder = known->direct_holder,
                                      .value_begin = known->direct_value_begin});
          return;
        }
        const PrefixDetails& details = DetailsOf(*known);
        for (const PlannedReading& planned : std::span(plans_).subspan(details.plan_first, details.plan_count)) {
          read_planned(planned);
        }
        return;
      }
      VisitRecord(*known, line, visit);
      return;
    }
    ForEachReadingScannedAfter(*known, line, visit);
  }

  std::span<const Finding> FindingsOf(const KnownPrefix& known) const {
    const PrefixDetails& details = DetailsOf(known);
    return std::span(details.findings).first(details.findings_count);
  }

  template <typename Visit>
  void VisitRecord(const KnownPrefix& known, std::string_view line, Visit& visit) const {
    for (const Finding& finding : FindingsOf(known)) {
      const ReaderSpec& reader = readers_[finding.reader];
      visit(reader, reader.rows[finding.row], line.substr(finding.value_begin));
    }
  }

  // The readings of a line that begins with `known` but whose rest may hold
  // a key: the rest is scanned on from the state at the "=".
  template <typename Visit>
  void ForEachReadingScannedAfter(const KnownPrefix& known, std::string_view line, Visit& visit) const {
    Findings findings;
    for (const Finding& finding : FindingsOf(known)) {
      findings.Note(finding.reader, finding.row, finding.value_begin);
    }
    matcher_.Resume(line, known.length, DetailsOf(known).state,
                    [&](uint32_t key, std::size_t begin) { Note(findings, key, begin); });
    Report(findings, line, visit);
  }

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
  // The keys of the set and of the entry sets below it.
  std::vector<std::string_view> reachable_keys_;
  KeyTailFilter tail_filter_;
  // The known beginnings, found by open addressing over small slots: each
  // slot holds a record's number and part of its beginning's hash, and at
  // most a quarter of them are taken, so that a lookup mostly reads one slot
  // (the slots stay in the first level cache) and then one record.
  static constexpr uint32_t kFreeSlot = 0;
  static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 48); }
  static std::size_t RecordOf(uint32_t slot) { return (slot & 0xFFFFu) - 1; }
  std::vector<uint32_t> slots_;       // tag << 16 | (record + 1), or kFreeSlot
  std::vector<KnownPrefix> records_;
  std::vector<PrefixDetails> details_;   // by record
  std::vector<PlannedReading> plans_;
};

// The reader set of one constant key table, built at its first use.
template <const auto& Rows>
const ReaderSet& ReadersOf() {
  static const ReaderSet readers{std::span<const KeyRow>(Rows)};
  return readers;
}

}  // namespace dvr::devconfig
