// The C library's standard streams as the private SQLCipher copy sees them.
// Its object has its references to stdout and stderr renamed to these two
// variables (database/CMakeLists.txt), because the static archive reaches
// those streams in a way a shared object cannot. Only SQLCipher's cipher
// profiling, which Keepbook never turns on, writes to them.
#include <cstdio>

extern "C" {
__attribute__((visibility("hidden"))) std::FILE* keepbook_sqlcipher_stdout = stdout;
__attribute__((visibility("hidden"))) std::FILE* keepbook_sqlcipher_stderr = stderr;
}
