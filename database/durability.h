// The durability settings of the library's connection: the write-ahead log
// with synchronous NORMAL, so that a commit survives a killed process, the
// file stays consistent after a power loss, and a commit does not wait for
// the disk. The benchmark runs its raw inserts with the same settings.
#pragma once

namespace keepbook {

inline constexpr const char* kJournalMode = "wal";
// SQLite's synchronous level NORMAL.
inline constexpr int kSynchronousLevel = 1;
// Pages the log may hold before a commit copies them into the file. The copy
// waits for the disk and every writer waits for it, so it comes seldom:
// about once in 3 000 log rows. At 1 000 pages a writer's longest wait for
// a checkpoint is shorter (about 3 ms against 10 ms here), but the rows per
// second drop by some 15%, and with 16 writers the longest call, which is
// spent waiting for the other writers, is no shorter.
inline constexpr int kCheckpointPages = 10000;

}  // namespace keepbook
