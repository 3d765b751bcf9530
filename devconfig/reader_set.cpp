#include "devconfig/reader_set.h"

#include <bit>
#include <cstring>
#include <set>
#include <stdexcept>

namespace dvr::devconfig {
namespace {

uint64_t LoadWord(const char* text) {
  uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  return word;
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
  // Word at a time: a byte of the word is "=" where word ^ kEquals has a zero
  // byte, found without carries between bytes so that the first flag is exact.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kEquals = kOnes * static_cast<uint8_t>('=');
  constexpr uint64_t kLow7 = kOnes * 0x7Fu;
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t hash = 0;
  for (std::size_t position = 0; position < length; position += sizeof(uint64_t)) {
    uint64_t word = 0;
    const std::size_t available = length - position < sizeof word ? length - position : sizeof word;
    if (available == sizeof word) {
      word = LoadWord(text + position);
    } else {
      std::memcpy(&word, text + position, available);
    }
    const uint64_t differences = word ^ kEquals;
    const uint64_t equals_flags = ~(((differences & kLow7) + kLow7) | differences | kLow7);
    if (equals_flags == 0) {
      if (available < sizeof word) break;
      hash = (hash ^ word) * kMultiplier;
      continue;
    }
    // Keep the bytes up to and with the first "=".
    std::size_t kept = 0;
    uint64_t mask = 0;
    if constexpr (std::endian::native == std::endian::little) {
      kept = static_cast<std::size_t>(std::countr_zero(equals_flags)) / 8 + 1;
      mask = kept == sizeof word ? ~uint64_t{0} : (uint64_t{1} << (8 * kept)) - 1;
    } else {
      kept = static_cast<std::size_t>(std::countl_zero(equals_flags)) / 8 + 1;
      mask = kept == sizeof word ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * kept));
    }
    hash = (hash ^ (word & mask) ^ (position + kept)) * kMultiplier;
    hash ^= hash >> 29;
    hash *= kMultiplier;
    return {position + kept, hash ^ (hash >> 32)};
  }
  return {0, 0};
}

bool ReaderSet::SameText(const char* left, const char* right, std::size_t length) {
  std::size_t position = 0;
  for (; position + sizeof(uint64_t) <= length; position += sizeof(uint64_t)) {
    if (LoadWord(left + position) != LoadWord(right + position)) return false;
  }
  for (; position < length; ++position) {
    if (left[position] != right[position]) return false;
  }
  return true;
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
      prefix_findings_.push_back({reader, findings.best[reader], findings.value_begin[reader]});
      ++prefix.findings_count;
    }
    prefix_texts_ += text;
    prefixes_.push_back(prefix);
  }

  std::size_t slot_count = 1;
  while (slot_count < 2 * prefixes_.size()) slot_count *= 2;
  prefix_slots_.assign(slot_count, 0);
  for (uint32_t index = 0; index < prefixes_.size(); ++index) {
    std::size_t slot = prefixes_[index].hash & (slot_count - 1);
    while (prefix_slots_[slot] != 0) slot = (slot + 1) & (slot_count - 1);
    prefix_slots_[slot] = index + 1;
  }
}

const ReaderSet::KnownPrefix* ReaderSet::FindKnownPrefix(std::string_view line) const {
  const PrefixScan scan = ScanPrefix(line.data(), line.size());
  if (scan.length == 0) return nullptr;
  const std::size_t mask = prefix_slots_.size() - 1;
  for (std::size_t slot = scan.hash & mask; prefix_slots_[slot] != 0; slot = (slot + 1) & mask) {
    const KnownPrefix& prefix = prefixes_[prefix_slots_[slot] - 1];
    if (prefix.hash == scan.hash && prefix.length == scan.length &&
        SameText(prefix_texts_.data() + prefix.text_begin, line.data(), scan.length)) {
      return &prefix;
    }
  }
  return nullptr;
}

}  // namespace dvr::devconfig
