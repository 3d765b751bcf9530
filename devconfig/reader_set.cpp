#include "devconfig/reader_set.h"

#include <cstring>
#include <set>
#include <stdexcept>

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

std::vector<std::string_view> ReaderSet::Keys(std::span<const ReaderSpec> readers) {
  if (readers.size() > kMaxReaders) throw std::length_error("too many readers");
  std::vector<std::string_view> keys;
  for (const ReaderSpec& reader : readers) {
    for (const KeyRow& row : reader.rows) keys.push_back(row.key);
  }
  return keys;
}

ReaderSet::ReaderSet(std::span<const ReaderSpec> readers)
    : readers_(readers.begin(), readers.end()), matcher_(Keys(readers)) {
  for (uint32_t reader = 0; reader < readers.size(); ++reader) {
    for (uint32_t row = 0; row < readers[reader].rows.size(); ++row) keys_.push_back({reader, row});
  }
  LearnPrefixes();
}

ReaderSet::ReaderSet(std::span<const KeyRow> rows) : ReaderSet(std::span<const ReaderSpec>(std::array{ReaderSpec{rows, 0}})) {}

ReaderSet::PrefixScan ReaderSet::ScanPrefix(const char* text, std::size_t length) {
  if (length == 0) return {0, 0};
  const void* equals = std::memchr(text, '=', length);
  if (equals == nullptr) return {0, 0};
  const std::size_t prefix_length = static_cast<std::size_t>(static_cast<const char*>(equals) - text) + 1;
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = prefix_length;
  if (prefix_length >= sizeof(uint64_t)) {
    // Whole words, then the last word (which may overlap the one before).
    for (std::size_t position = 0; position + sizeof(uint64_t) < prefix_length; position += sizeof(uint64_t)) {
      hash = (hash ^ LoadWord(text + position)) * kMultiplier;
    }
    hash = (hash ^ LoadWord(text + prefix_length - sizeof(uint64_t))) * kMultiplier;
  } else if (prefix_length >= sizeof(uint32_t)) {
    // Two halves, which may overlap.
    const uint64_t word = LoadHalf(text) | (uint64_t{LoadHalf(text + prefix_length - sizeof(uint32_t))} << 32);
    hash = (hash ^ word) * kMultiplier;
  } else {
    uint64_t word = 0;
    for (std::size_t index = 0; index < prefix_length; ++index) {
      word = (word << 8) | static_cast<uint8_t>(text[index]);
    }
    hash = (hash ^ word) * kMultiplier;
  }
  hash ^= hash >> 29;
  hash *= kMultiplier;
  return {prefix_length, hash ^ (hash >> 32)};
}

bool ReaderSet::SameText(const char* left, const char* right, std::size_t length) {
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
  std::set<std::string> texts;
  for (const ReaderSpec& reader : readers_) {
    for (const KeyRow& row : reader.rows) {
      const std::size_t equals = row.key.find('=');
      if (equals != std::string_view::npos) {
        texts.emplace(row.key.substr(0, equals + 1));
        continue;
      }
      if (row.reading != Reading::kEntry || row.group == nullptr) continue;
      const EntryGroup& group = *row.group;
      const ReaderSet& entry_keys = group.keys();
      const int32_t first = group.first_number > 1 ? group.first_number : 1;
      const int32_t last = group.last_number < kKnownEntryNumbers ? group.last_number : kKnownEntryNumbers;
      for (int32_t number = first; number <= last; ++number) {
        const std::string head = std::string(row.key) + std::to_string(number);
        for (const KnownPrefix& entry_prefix : entry_keys.prefixes_) {
          texts.insert(head + entry_keys.prefix_texts_.substr(entry_prefix.text_begin, entry_prefix.length));
        }
      }
    }
  }

  for (const std::string& text : texts) {
    // Only a text whose one "=" ends it can stand for a line up to its first "=".
    const PrefixScan scan = ScanPrefix(text.data(), text.size());
    if (scan.length != text.size()) continue;
    Findings findings;
    const KeyMatcher::State state =
        matcher_.Resume(text, 0, KeyMatcher::kStart, [&](uint32_t key, std::size_t begin) { Note(findings, key, begin); });
    KnownPrefix prefix{scan.hash, static_cast<uint32_t>(prefix_texts_.size()),
                       static_cast<uint32_t>(text.size()), matcher_.Settled(state), static_cast<uint32_t>(prefix_findings_.size()), 0};
    for (uint32_t reader = 0; reader < readers_.size(); ++reader) {
      if (findings.best[reader] == kNoRow) continue;
      Finding finding{reader, findings.best[reader], findings.value_begin[reader]};
      if (const std::optional<EntryHint> hint = HintOf(readers_[reader].rows[finding.row], text, finding.value_begin)) {
        finding.has_hint = true;
        finding.hint = *hint;
      }
      prefix_findings_.push_back(finding);
      ++prefix.findings_count;
    }
    prefix_texts_ += text;
    prefixes_.push_back(prefix);
  }

  std::size_t slot_count = 1;
  while (slot_count < 2 * prefixes_.size()) slot_count *= 2;
  prefix_slots_.assign(slot_count, PrefixSlot{0, 0});
  for (uint32_t index = 0; index < prefixes_.size(); ++index) {
    std::size_t slot = prefixes_[index].hash & (slot_count - 1);
    while (prefix_slots_[slot].index != 0) slot = (slot + 1) & (slot_count - 1);
    prefix_slots_[slot] = {static_cast<uint32_t>(prefixes_[index].hash >> 32), index + 1};
  }
}

// The number's reading stops at the "=" that ends the text at the latest,
// so what it reads there it reads in every line that begins with the text;
// the rest of such a line begins with the rest of the text.
std::optional<EntryHint> ReaderSet::HintOf(const KeyRow& row, std::string_view text, std::size_t value_begin) {
  if (row.reading != Reading::kEntry || row.group == nullptr) return std::nullopt;
  const std::string_view value = text.substr(value_begin);
  std::size_t consumed = 0;
  const std::optional<int32_t> number = ReadDecimal(value, &consumed);
  if (!number) return std::nullopt;
  EntryHint hint{*number, static_cast<uint32_t>(consumed)};
  const ReaderSet& entry_keys = row.group->keys();
  if (const KnownPrefix* rest = entry_keys.FindKnownPrefix(value.substr(consumed))) {
    hint.entry_prefix = static_cast<uint32_t>(rest - entry_keys.prefixes_.data());
  }
  return hint;
}

const ReaderSet::KnownPrefix* ReaderSet::FindKnownPrefix(std::string_view line) const {
  const PrefixScan scan = ScanPrefix(line.data(), line.size());
  if (scan.length == 0) return nullptr;
  const std::size_t mask = prefix_slots_.size() - 1;
  const auto hash_high = static_cast<uint32_t>(scan.hash >> 32);
  for (std::size_t slot = scan.hash & mask; prefix_slots_[slot].index != 0; slot = (slot + 1) & mask) {
    if (prefix_slots_[slot].hash_high != hash_high) continue;
    const KnownPrefix& prefix = prefixes_[prefix_slots_[slot].index - 1];
    if (prefix.hash == scan.hash && prefix.length == scan.length &&
        SameText(prefix_texts_.data() + prefix.text_begin, line.data(), scan.length)) {
      return &prefix;
    }
  }
  return nullptr;
}

}  // namespace dvr::devconfig
