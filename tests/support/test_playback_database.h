/* A stand-in for Keepbook's DBExecuteSQL in the playback tests: a shared
 * library that keeps every statement it receives, with inspection
 * functions prefixed TestPlaybackDatabase_. Any thread. */
#ifndef DVR_TEST_PLAYBACK_DATABASE_H
#define DVR_TEST_PLAYBACK_DATABASE_H

#include "dvr_types.h"

DVR_EXTERN_C_BEGIN
/* Keeps statement and returns 1. */
int DBExecuteSQL(const char* statement);

void TestPlaybackDatabase_Reset(void);
int TestPlaybackDatabase_Count(void);
/* Copies statement index (0 = the first) into text (capacity bytes, cut);
 * 0 when there is none. */
int TestPlaybackDatabase_StatementAt(int index, char* text, int capacity);
DVR_EXTERN_C_END

#endif /* DVR_TEST_PLAYBACK_DATABASE_H */
