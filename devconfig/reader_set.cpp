#include "devconfig/reader_set.h"

#include <stdexcept>

namespace dvr::devconfig {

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
}

ReaderSet::ReaderSet(std::span<const KeyRow> rows) : ReaderSet(std::span<const ReaderSpec>(std::array{ReaderSpec{rows, 0}})) {}

}  // namespace dvr::devconfig
