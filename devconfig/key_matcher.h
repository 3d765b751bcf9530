// A multi-pattern matcher over a fixed list of keys (Aho-Corasick, as a
// dense automaton over the bytes that occur in the keys). One pass over a
// text reports every occurrence of every key, at a cost that grows with the
// text and the number of occurrences, never with the number of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace dvr::devconfig {

class KeyMatcher {
 public:
  // Keys must be non-empty and distinct. Built once; matching never
  // allocates and may run on any number of threads at once.
  explicit KeyMatcher(std::span<const std::string_view> keys);

  // Where a scan stands: the state after the text read so far.
  using State = uint32_t;
  static constexpr State kStart = 0;

  // Calls visit(key_index, begin) for every occurrence of a key in text,
  // begin being the offset of its first byte. Occurrences come in the order
  // of their end, the longer first among those ending together.
  template <typename Visit>
  void ForEachMatch(std::string_view text, Visit&& visit) const {
    Resume(text, 0, kStart, visit);
  }

  // Goes on with a scan of text that stands at `from` in `state` (the state
  // after text[0, from)): calls visit for every occurrence that ends at or
  // after `from`, as ForEachMatch would, and returns the state at the end.
  template <typename Visit>
  State Resume(std::string_view text, std::size_t from, State state, Visit&& visit) const {
    const uint32_t* const transitions = transitions_.data();
    uint32_t entry = state;  // the current state's row, with kOutputFlag when a key ends there
    for (std::size_t position = from; position < text.size(); ++position) {
      if (entry == 0) {
        // At the root only a byte that begins some key changes anything.
        if (only_first_byte_ >= 0) {
          const void* found = std::memchr(text.data() + position, only_first_byte_, text.size() - position);
          position = found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        } else {
          while (position < text.size() && !begins_key_[static_cast<uint8_t>(text[position])]) ++position;
        }
        if (position == text.size()) return entry;
      }
      entry = transitions[(entry & kRowMask) + byte_class_[static_cast<uint8_t>(text[position])]];
      if ((entry & kOutputFlag) == 0) [[likely]] continue;
      for (uint32_t found = output_[(entry & kRowMask) / class_count_]; found != kNone; found = next_output_[found]) {
        const uint32_t key = key_at_[found];
        visit(key, position + 1 - key_length_[key]);
      }
    }
    return entry;
  }

  // kStart when a scan in `state` goes on exactly as from the start (no key
  // is under way that a later byte could finish), else `state`.
  State Settled(State state) const;

  std::size_t key_count() const { return key_length_.size(); }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint32_t kOutputFlag = 0x80000000u;
  static constexpr uint32_t kRowMask = ~kOutputFlag;

  uint8_t byte_class_[256] = {};
  bool begins_key_[256] = {};
  int only_first_byte_ = -1;   // the byte every key begins with, when they all begin with the same one
  uint32_t class_count_ = 1;
  // state * class_count_ + class -> the next state's row (next * class_count_),
  // with kOutputFlag when some key ends in the next state.
  std::vector<uint32_t> transitions_;
  std::vector<uint32_t> output_;           // state -> itself or its nearest suffix state where a key ends, or kNone
  std::vector<uint32_t> next_output_;      // state -> the nearest proper suffix state where a key ends, or kNone
  std::vector<uint32_t> key_at_;           // state -> index of the key ending there
  std::vector<uint32_t> key_length_;       // key index -> length
};

}  // namespace dvr::devconfig
