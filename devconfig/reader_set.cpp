#include "devconfig/reader_set.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "devconfig/row_reading.h"
#include "devconfig/value_readings.h"

namespace dvr::devconfig {
namespace {

uint64_t LoadWord(const char* text) {
  uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  return word;
}

uint32_t LoadHalf(const char* text) {
  uint32_t half = 0;
  std::memcpy(&half, text, sizeof half);
  return half;
}

}  // namespace

// The matcher names a key by its position in this list, so the order, reader by reader and row by
// row, has to match the one in which the constructor fills keys_.
std::vector<std::string_view> ReaderSet::Keys(std::span<const ReaderSpec> readers) {
  // Findings holds arrays of kMaxReaders elements indexed by reader, so a tenth reader is turned
  // away before any scan.
  if (readers.size() > kMaxReaders) throw std::length_error("too many readers");
  std::vector<std::string_view> keys;
  for (const ReaderSpec& reader : readers) {
    for (const KeyRow& row : reader.rows) keys.push_back(row.key);
  }
  return keys;
}

// Keys of entry sets count too: a record with hints also answers for the entry's keys, so the tail
// filter must notice them after the "=". Each inner list already includes the levels below it.
std::vector<std::string_view> ReaderSet::ReachableKeys(std::span<const ReaderSpec> readers) {
  std::vector<std::string_view> keys = Keys(readers);
  for (const ReaderSpec& reader : readers) {
    for (const KeyRow& row : reader.rows) {
      if (row.reading != Reading::kEntry || row.group == nullptr) continue;
      const std::vector<std::string_view>& below = row.group->keys().reachable_keys_;
      keys.insert(keys.end(), below.begin(), below.end());
    }
  }
  return keys;
}

// Members are initialised in declaration order, so reachable_keys_ is ready when tail_filter_ is
// built. Only the specs are copied; the rows they refer to must outlive the set.
ReaderSet::ReaderSet(std::span<const ReaderSpec> readers)
    : readers_(readers.begin(), readers.end()),
      matcher_(Keys(readers)),
      reachable_keys_(ReachableKeys(readers)),
      tail_filter_(reachable_keys_) {
  for (uint32_t reader = 0; reader < readers.size(); ++reader) {
    for (uint32_t row = 0; row < readers[reader].rows.size(); ++row) keys_.push_back({reader, row});
  }
  // Comes last because KnownPrefixOf scans with matcher_ and resolves its matches through keys_
  // and readers_.
  LearnPrefixes();
}

ReaderSet::ReaderSet(std::span<const KeyRow> rows) : ReaderSet(std::span<const ReaderSpec>(std::array{ReaderSpec{rows, 0}})) {}

// Each word times its own odd constant: the products do not depend on one
// another, so the hash of a beginning costs about one multiplication.
inline uint64_t ReaderSet::HashOf(const char* text, std::size_t length) {
  static constexpr uint64_t kMultipliers[] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                                              0xD6E8FEB86659FD93u, 0xFF51AFD7ED558CCDu, 0xC4CEB9FE1A85EC53u,
                                              0x94D049BB133111EBu};
  static_assert((std::size(kMultipliers) - 1) * sizeof(uint64_t) >= kKnownTextCapacity);
  uint64_t hash = length * kMultipliers[std::size(kMultipliers) - 1];
  if (length >= sizeof(uint64_t)) {
    // Whole words, then the last word (which may overlap the one before).
    std::size_t word = 0;
    for (std::size_t position = 0; position + sizeof(uint64_t) < length; position += sizeof(uint64_t)) {
      hash += LoadWord(text + position) * kMultipliers[word++];
    }
    hash += LoadWord(text + length - sizeof(uint64_t)) * kMultipliers[word];
  } else if (length >= sizeof(uint32_t)) {
    // Two halves, which may overlap.
    hash += (LoadHalf(text) | (uint64_t{LoadHalf(text + length - sizeof(uint32_t))} << 32)) * kMultipliers[0];
  } else {
    uint64_t word = 0;
    for (std::size_t index = 0; index < length; ++index) word = (word << 8) | static_cast<uint8_t>(text[index]);
    hash += word * kMultipliers[0];
  }
  hash ^= hash >> 29;
  hash *= kMultipliers[1];
  return hash ^ (hash >> 32);
}

inline bool ReaderSet::SameText(const char* left, const char* right, std::size_t length) {
#if defined(__SSE2__)
  // Sixteen bytes at a time, the last chunk overlapping the one before.
  static_assert(kKnownTextCapacity <= 48);
  if (length >= 16) {
    const auto differ = [&](std::size_t at) {
      const __m128i one = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + at));
      const __m128i other = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + at));
      return _mm_movemask_epi8(_mm_cmpeq_epi8(one, other)) != 0xFFFF;
    };
    if (differ(0) || differ(length - 16)) return false;
    return length <= 32 || !differ(16);
  }
#endif
  if (length < sizeof(uint32_t)) return std::memcmp(left, right, length) == 0;
  if (length < sizeof(uint64_t)) {
    return LoadHalf(left) == LoadHalf(right) &&
           LoadHalf(left + length - sizeof(uint32_t)) == LoadHalf(right + length - sizeof(uint32_t));
  }
  for (std::size_t position = 0; position + sizeof(uint64_t) < length; position += sizeof(uint64_t)) {
    if (LoadWord(left + position) != LoadWord(right + position)) return false;
  }
  return LoadWord(left + length - sizeof(uint64_t)) == LoadWord(right + length - sizeof(uint64_t));
}

void ReaderSet::LearnPrefixes() {
  // In the order of the tables, which is about the order in which devices
  // send their lines, so that the records of consecutive lines lie close.
  std::vector<std::string> texts;
  std::set<std::string> seen;
  const auto add = [&](std::string text) {
    if (seen.insert(text).second) texts.push_back(std::move(text));
  };
  for (const ReaderSpec& reader : readers_) {
    for (const KeyRow& row : reader.rows) {
      const std::size_t equals = row.key.find('=');
      if (equals != std::string_view::npos) {
        add(std::string(row.key.substr(0, equals + 1)));
        continue;
      }
      if (row.reading != Reading::kEntry || row.group == nullptr) continue;
      const EntryGroup& group = *row.group;
      const ReaderSet& entry_keys = group.keys();
      const int32_t first = group.first_number > 1 ? group.first_number : 1;
      const int32_t last = group.last_number < kKnownEntryNumbers ? group.last_number : kKnownEntryNumbers;
      for (int32_t number = first; number <= last; ++number) {
        const std::string head = std::string(row.key) + std::to_string(number);
        for (const KnownPrefix& entry_prefix : entry_keys.records_) {
          add(head + std::string(entry_prefix.text, entry_prefix.length));
        }
      }
    }
  }

  for (const std::string& text : texts) {
    if (std::optional<std::pair<KnownPrefix, PrefixDetails>> prefix = KnownPrefixOf(text)) {
      records_.push_back(prefix->first);
      details_.push_back(prefix->second);
    }
  }
  if (records_.size() > 0xFFFFu) throw std::length_error("too many known line beginnings");
  std::size_t slot_count = 1;
  while (slot_count < 4 * records_.size()) slot_count *= 2;
  slots_.assign(slot_count, kFreeSlot);
  for (uint32_t record = 0; record < records_.size(); ++record) {
    const uint64_t hash = HashOf(records_[record].text, records_[record].length);
    std::size_t slot = static_cast<std::size_t>(hash & (slot_count - 1));
    while (slots_[slot] != kFreeSlot) slot = (slot + 1) & (slot_count - 1);
    slots_[slot] = TagOf(hash) << 16 | (record + 1);
  }
}

// The record of a text that ends with its only "=", unless the text is too
// long for a record or too many readers find a row in it. Its planned
// readings go to plans_.
std::optional<std::pair<ReaderSet::KnownPrefix, ReaderSet::PrefixDetails>> ReaderSet::KnownPrefixOf(
    const std::string& text) {
  if (text.size() > kKnownTextCapacity || text.find('=') + 1 != text.size()) return std::nullopt;
  Findings findings;
  const KeyMatcher::State state =
      matcher_.Resume(text, 0, KeyMatcher::kStart, [&](uint32_t key, std::size_t begin) { Note(findings, key, begin); });
  KnownPrefix prefix{};
  PrefixDetails details;
  details.state = matcher_.Settled(state);
  prefix.length = static_cast<uint8_t>(text.size());
  prefix.read_from_record = details.state == KeyMatcher::kStart;
  std::memcpy(prefix.text, text.data(), text.size());
  std::vector<PlannedReading> plan;
  bool planned = prefix.read_from_record;
  for (uint32_t reader = 0; reader < readers_.size(); ++reader) {
    if (findings.best[reader] == kNoRow) continue;
    if (details.findings_count == kKnownFindings) return std::nullopt;
    const KeyRow& row = readers_[reader].rows[findings.best[reader]];
    const Finding finding{static_cast<uint16_t>(findings.best[reader]), static_cast<uint16_t>(findings.value_begin[reader]),
                          static_cast<uint8_t>(reader)};
    details.findings[details.findings_count++] = finding;
    planned = planned && PlanFinding(row, text, finding.value_begin, readers_[reader].record_offset, plan);
  }
  if (planned) {
    prefix.planned = true;
    details.plan_first = static_cast<uint32_t>(plans_.size());
    details.plan_count = static_cast<uint32_t>(plan.size());
    plans_.insert(plans_.end(), plan.begin(), plan.end());
    if (plan.size() == 1 && plan[0].picked_group == nullptr && plan[0].direct != nullptr) {
      prefix.direct = plan[0].direct;
      prefix.direct_row = plan[0].row;
      prefix.direct_holder = plan[0].holder;
      prefix.direct_value_begin = static_cast<uint8_t>(plan[0].value_begin);
    }
  }
  return std::pair(prefix, details);
}

// Appends what reading the row's value in a line that begins with `text`
// comes to, the row's record lying at `holder`. An entry's number is read
// up to the "=" that ends the text at the latest, so what it reads there it
// reads in every line that begins with the text; the rest of such a line
// begins with the rest of the text, whose planned readings are those of the
// entry. False when that cannot be worked out from the text: a number that
// does not select an entry, a rest whose beginning has no plan, or an
// entry chosen at reading time that holds more entries.
bool ReaderSet::PlanFinding(const KeyRow& row, std::string_view text, std::size_t value_begin, uint32_t holder,
                            std::vector<PlannedReading>& plan) {
  if (row.reading != Reading::kEntry) {
    plan.push_back(
        {.row = &row, .direct = DirectReaderOf(row), .holder = holder, .value_begin = static_cast<uint16_t>(value_begin)});
    return true;
  }
  if (row.group == nullptr) return false;
  const EntryGroup& group = *row.group;
  const std::string_view value = text.substr(value_begin);
  std::size_t consumed = 0;
  const std::optional<int32_t> number = ReadDecimal(value, &consumed);
  if (!number || *number < group.first_number || *number > group.last_number) return false;
  const ReaderSet& entry_keys = group.keys();
  const std::string_view rest = value.substr(consumed);
  const KnownPrefix* inner = entry_keys.FindKnownPrefix(rest, FirstEqualsInReach(rest));
  if (inner == nullptr || !inner->planned) return false;
  const PrefixDetails& inner_details = entry_keys.DetailsOf(*inner);

  const bool picked = group.selection == Selection::kByRun || group.ready != nullptr;
  const int64_t index = int64_t{*number} - group.first_number;
  const bool past_entries = !picked && index >= group.entry_count;
  const auto entry = static_cast<uint32_t>(holder + group.entries_offset + (past_entries ? 0 : index) * group.entry_size);
  for (PlannedReading reading : std::span(entry_keys.plans_).subspan(inner_details.plan_first, inner_details.plan_count)) {
    reading.value_begin = static_cast<uint16_t>(reading.value_begin + value_begin + consumed);
    const bool direct = reading.group == nullptr;
    if (picked) {
      if (!direct || reading.picked_group != nullptr) return false;
      reading.picked_group = &group;   // its holder stays the one within the entry
    } else if (past_entries) {
      continue;   // such an entry is not read
    } else {
      if (reading.picked_group == nullptr) reading.holder += entry;
      if (!direct) reading.group_holder += entry;
    }
    if (direct) {
      reading.group = &group;
      reading.group_holder = holder;
      reading.number = *number;
    }
    plan.push_back(reading);
  }
  return true;
}

std::size_t ReaderSet::planned_prefix_count() const {
  std::size_t count = 0;
  for (const KnownPrefix& prefix : records_) count += prefix.planned ? 1 : 0;
  return count;
}

std::size_t ReaderSet::FirstEqualsInReach(std::string_view line) {
  const void* equals = std::memchr(line.data(), '=', line.size() < kKnownTextCapacity ? line.size() : kKnownTextCapacity);
  return equals == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(equals) - line.data());
}

const ReaderSet::KnownPrefix* ReaderSet::FindKnownPrefix(std::string_view line, std::size_t equals) const {
  if (equals >= kKnownTextCapacity) return nullptr;
  const std::size_t length = equals + 1;
  const uint64_t hash = HashOf(line.data(), length);
  const uint32_t tag = TagOf(hash);
  const std::size_t mask = slots_.size() - 1;
  for (auto slot = static_cast<std::size_t>(hash & mask); slots_[slot] != kFreeSlot; slot = (slot + 1) & mask) {
    if (slots_[slot] >> 16 != tag) continue;
    const KnownPrefix& prefix = records_[RecordOf(slots_[slot])];
    if (prefix.length == length && SameText(prefix.text, line.data(), length)) return &prefix;
  }
  return nullptr;
}

const ReaderSet::KnownPrefix* ReaderSet::FindKnownPrefixAfter(const Position& position, std::string_view line,
                                                              std::size_t equals) const {
  if (position.next_ < records_.size() && equals < kKnownTextCapacity) {
    const KnownPrefix& next = records_[position.next_];
    if (next.length == equals + 1 && SameText(next.text, line.data(), equals + 1)) return &next;
  }
  return FindKnownPrefix(line, equals);
}

}  // namespace dvr::devconfig
