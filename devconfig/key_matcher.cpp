// Construction of the automaton: a trie of the keys, then breadth-first
// failure links folded into a complete transition table.
#include "devconfig/key_matcher.h"

#include <cstdint>
#include <deque>
#include <stdexcept>

namespace dvr::devconfig {

// Builds an Aho-Corasick automaton, which finds the keys in one pass over the text without
// stepping back. Bytes are first reduced to classes to keep the table rows short, then the keys
// form a trie, and the breadth-first pass fills its gaps. Turning state numbers into row offsets
// must come last, because the earlier passes index by plain state number. An empty or duplicate
// key, or a set too large for the encoding, throws.
KeyMatcher::KeyMatcher(std::span<const std::string_view> keys) {
  // Bytes that occur in no key share class 0.
  for (const std::string_view key : keys) {
    for (const char character : key) {
      uint8_t& byte_class = byte_class_[static_cast<uint8_t>(character)];
      if (byte_class == 0) byte_class = static_cast<uint8_t>(class_count_++);
    }
  }
  if (class_count_ > 256) throw std::length_error("too many distinct key bytes");

  // Trie; kNone marks a missing edge until the failure pass fills it.
  std::size_t capacity = 1;
  // One start state plus one per key byte is the upper limit. Shared prefixes need fewer: "AB" and
  // "AC" reserve 5 states and use 4, and the surplus is cut off below.
  for (const std::string_view key : keys) capacity += key.size();
  transitions_.assign(capacity * class_count_, kNone);
  key_at_.assign(capacity, kNone);
  uint32_t state_count = 1;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    const std::string_view key = keys[index];
    if (key.empty()) throw std::invalid_argument("empty key");
    uint32_t state = 0;
    for (const char character : key) {
      uint32_t& edge = transitions_[state * class_count_ + byte_class_[static_cast<uint8_t>(character)]];
      if (edge == kNone) edge = state_count++;
      state = edge;
    }
    if (key_at_[state] != kNone) throw std::invalid_argument("duplicate key");
    key_at_[state] = static_cast<uint32_t>(index);
    key_length_.push_back(static_cast<uint32_t>(key.size()));
  }
  transitions_.resize(static_cast<std::size_t>(state_count) * class_count_);
  key_at_.resize(state_count);

  std::vector<uint32_t> failure(state_count, 0);
  output_.assign(state_count, kNone);
  next_output_.assign(state_count, kNone);
  std::deque<uint32_t> queue;
  for (uint32_t byte_class = 0; byte_class < class_count_; ++byte_class) {
    uint32_t& edge = transitions_[byte_class];
    if (edge == kNone) {
      edge = 0;
    } else {
      queue.push_back(edge);
    }
  }
  while (!queue.empty()) {
    const uint32_t state = queue.front();
    queue.pop_front();
    // The failure state is shallower, so breadth-first order has already settled its output. With
    // keys "ABC" and "BC", the state after "ABC" outputs itself and its next output is the state
    // of "BC".
    next_output_[state] = output_[failure[state]];
    output_[state] = key_at_[state] != kNone ? state : next_output_[state];
    for (uint32_t byte_class = 0; byte_class < class_count_; ++byte_class) {
      uint32_t& edge = transitions_[state * class_count_ + byte_class];
      // The failure state's row is already complete, so a missing edge can copy its target and a
      // scan needs no failure links.
      const uint32_t fallback = transitions_[failure[state] * class_count_ + byte_class];
      if (edge == kNone) {
        edge = fallback;
      } else {
        failure[edge] = fallback;
        queue.push_back(edge);
      }
    }
  }

  int first_bytes = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    begins_key_[byte] = transitions_[byte_class_[byte]] != 0;
    if (!begins_key_[byte]) continue;
    ++first_bytes;
    only_first_byte_ = static_cast<int>(byte);
  }
  // The remembered byte is of use only if every key starts with it; otherwise -1 says there is no
  // single one.
  if (first_bytes != 1) only_first_byte_ = -1;

  // Rows instead of state numbers, and the output mark, for the scan.
  if (static_cast<uint64_t>(state_count) * class_count_ > kRowMask) throw std::length_error("too many key states");
  for (uint32_t& next : transitions_) {
    // With 4 classes, state 3 becomes row 12, to which a scan adds the byte's class. The flag also
    // marks states where a key ends only as a suffix.
    next = (next * class_count_) | (output_[next] != kNone ? kOutputFlag : 0);
  }
}

// Replaces a state by kStart when both have the same transitions, since no later byte can then
// tell them apart. The output mark is lost in that case, so a match has to be taken from the state
// beforehand.
KeyMatcher::State KeyMatcher::Settled(State state) const {
  const uint32_t row = state & kRowMask;
  for (uint32_t byte_class = 0; byte_class < class_count_; ++byte_class) {
    if (transitions_[row + byte_class] != transitions_[byte_class]) return state;
  }
  return kStart;
}

}  // namespace dvr::devconfig
