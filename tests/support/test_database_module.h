/* The test database module: a shared library that exports DBAddRecord as
 * Keepbook does and keeps every row in memory, with inspection functions
 * prefixed TestDatabase_ (test_database_client.h looks them up). Every
 * function may be called from any thread. */
#ifndef DVR_TEST_DATABASE_MODULE_H
#define DVR_TEST_DATABASE_MODULE_H

#include "dvr_types.h"

/* The text of a row: the record read as a NUL-terminated text, cut here. */
#define TEST_DATABASE_TEXT_FIELD 64

DVR_EXTERN_C_BEGIN
/* Keeps (kind, text of record) and returns the result set (initially 1). */
int DBAddRecord(unsigned int kind, const void* record);

void TestDatabase_Reset(void);
void TestDatabase_SetResult(int result);
/* Rows of kind (0 = every kind) whose text is text (null = any text). */
int TestDatabase_Count(unsigned int kind, const char* text);
/* Copies the index-th row (0 = the first); 0 when there is none. text
 * receives at most capacity - 1 characters and its NUL. */
int TestDatabase_RowAt(int index, unsigned int* kind, char* text, int capacity);
DVR_EXTERN_C_END

#endif /* DVR_TEST_DATABASE_MODULE_H */
