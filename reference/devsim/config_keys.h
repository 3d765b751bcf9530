// The configuration keys a device keeps, with their first values and what
// a change request may set them to: the rows of the reply tables, as data.
#pragma once

#include <string>
#include <string_view>

#include "reference/devsim/key_value_store.h"
#include "reference/devsim/simulator.h"

namespace dvr::devsim {

enum class KeyCheck : unsigned char {
  ReadOnly,  // reported, never set by Config.cgi
  Text,      // any text
  Integer,   // a decimal number
  Words,     // one of the words, case-insensitively ("A|B|C")
  HexList,   // up to N hexadecimal numbers separated by commas (N in words)
};

struct KeyRow {
  std::string_view key;  // "{n}" stands for a channel, timer line or sequence number
  std::string_view initial;
  KeyCheck check;
  std::string_view words;
};

// Fills a new device's configuration, in reply order.
void FillInitialConfig(DeviceKind kind, const std::string& name, KeyValueStore* store);

// The row that governs a key, or nullptr for a key the device does not have.
const KeyRow* FindKeyRow(DeviceKind kind, std::string_view key);

// Whether a value is one the row accepts.
bool AcceptsValue(const KeyRow& row, std::string_view value);

}  // namespace dvr::devsim
