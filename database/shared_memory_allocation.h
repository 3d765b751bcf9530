// The write-ahead log's index (the "-shm" file) is a file SQLite maps into
// memory and writes through the mapping. SQLite grows it by writing one byte
// per 4 KiB page; on a file system of smaller blocks the blocks between stay
// holes, and when the disk is full, the first store into one of them kills
// the process with SIGBUS. This replaces the mmap of SQLite's unix file
// layer with one that first allocates every block of the range: a range that
// cannot be allocated fails to map (SQLITE_IOERR_SHMMAP) instead.
#pragma once

namespace keepbook {

// Installs the allocating mmap into the library's SQLite, once per process;
// before the first connection opens.
void AllocateSharedMemoryBeforeMapping();

}  // namespace keepbook
