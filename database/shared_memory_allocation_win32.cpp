#include "database/shared_memory_allocation.h"

namespace keepbook {

// SQLite's Windows file layer grows the index with SetEndOfFile, which gives
// a file that is not sparse all of its clusters at once and fails on a full
// disk, so a mapping of it never meets an unallocated block: nothing to
// replace.
void AllocateSharedMemoryBeforeMapping() {}

}  // namespace keepbook
