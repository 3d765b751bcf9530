// The rows DBAddRecord adds to the four log tables, by record kind.
#pragma once

#include "database/library_state.h"

namespace keepbook {

// Adds the row of kind (only its low 8 bits count) from record, with the
// next identifier of its table: the counter's, or the one after the highest
// ID the file holds when that is higher, read and used in one write
// transaction, so that processes writing one file never take the same one.
// Kinds outside 1..8 write nothing and use no
// identifier; any other row that cannot be written is dropped and its
// identifier is used up. 1 for a row written, else 0.
int AddLogRecord(LibraryState& state, unsigned int kind, const void* record);

}  // namespace keepbook
