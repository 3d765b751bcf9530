// The compaction pass of DBDllInitial: the database is copied into the
// scratch file "DvrData3.mdb" (sqlcipher_export into an attached database
// keyed with the same password), and the copy replaces the source. A
// database without free pages is compact already and is left alone.
#pragma once

#include <string>

namespace keepbook {

inline constexpr const char* kScratchFileName = "DvrData3.mdb";

// Compacts source through scratch. The copy replaces the source in one
// atomic step (written beside it, then renamed over it), so the database is
// never lost on the way; it keeps the source's permissions, and the scratch
// file is removed afterwards. The source is replaced only when no
// write-ahead log or shared-memory file of it remains once the pass has
// closed it (another connection still uses it otherwise), so no log of the
// old file is ever left beside the new one. A scratch file that another
// pass holds (scratch_claim.h) means that pass runs now: this one does not
// run. A scratch file that no pass holds is the leftover of a pass that
// died half-way: it is removed with its journal and the pass runs. On any
// failure (a wrong password, a file that is no database) the source is as
// it was and no scratch file of this pass remains.
void CompactDatabase(const std::string& source, const std::string& scratch, const std::string& password);

}  // namespace keepbook
