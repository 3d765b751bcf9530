/* libKeepbook.so: the local, password-protected database of event logs,
 * recording logs, the address book, download logs and playback positions.
 *
 * A host loads the library with dlopen, looks the exports up by name and
 * calls DBDllInitial once before anything else and DBDllClose at the end,
 * on one thread, while no other export runs. DBAddRecord may be called from
 * any thread (the live library logs logins and logouts from its own
 * threads); the cursor exports share one cursor, so a caller keeps each
 * open-read-close sequence on one thread at a time.
 *
 * The database password is the setting KEEPBOOK_DB_PASSWORD, else the
 * build's default. The library never creates the database file, a table or
 * a column; the installation ships the file. */
#ifndef DVR_KEEPBOOK_H
#define DVR_KEEPBOOK_H

#include "dvr_records.h"
#include "dvr_types.h"

/* Kinds of DBAddRecord (only the low 8 bits of the kind count). */
enum {
  KEEPBOOK_LOG_LOGIN = 1,        /* record: the device address text */
  KEEPBOOK_LOG_LOGOUT = 2,
  KEEPBOOK_LOG_RELOGIN = 3,
  KEEPBOOK_RECORD_LOG_1 = 4,     /* record: KeepbookRecordLog; RecEvent 1..3 */
  KEEPBOOK_RECORD_LOG_2 = 5,
  KEEPBOOK_RECORD_LOG_3 = 6,
  KEEPBOOK_ADDRESS_BOOK = 7,     /* record: LoginParams */
  KEEPBOOK_DOWNLOAD_LOG = 8      /* record: KeepbookDownloadLog */
};

#define KEEPBOOK_ADDRESS_FIELD 32
#define KEEPBOOK_HOST_NAME_FIELD 64
#define KEEPBOOK_PATH_FIELD 260

/* Kinds 4 to 6. */
typedef struct KeepbookRecordLog {
  SYSTEMTIME start_time;                     /* 0 */
  char address[KEEPBOOK_ADDRESS_FIELD];      /* 16 */
  char file_path[KEEPBOOK_PATH_FIELD];       /* 48: to its NUL */
} KeepbookRecordLog;
DVR_CHECK_OFFSET(KeepbookRecordLog, address, 16);
DVR_CHECK_OFFSET(KeepbookRecordLog, file_path, 48);

/* Kind 8. */
typedef struct KeepbookDownloadLog {
  uint8_t reserved_0[4];
  SYSTEMTIME log_time;                       /* 4 */
  SYSTEMTIME start_time;                     /* 20 */
  uint8_t reserved_36[16];
  char address[KEEPBOOK_ADDRESS_FIELD];      /* 52 */
  char host_name[KEEPBOOK_HOST_NAME_FIELD];  /* 84 */
  char file_path[KEEPBOOK_PATH_FIELD];       /* 148: to its NUL */
} KeepbookDownloadLog;
DVR_CHECK_OFFSET(KeepbookDownloadLog, log_time, 4);
DVR_CHECK_OFFSET(KeepbookDownloadLog, start_time, 20);
DVR_CHECK_OFFSET(KeepbookDownloadLog, address, 52);
DVR_CHECK_OFFSET(KeepbookDownloadLog, host_name, 84);
DVR_CHECK_OFFSET(KeepbookDownloadLog, file_path, 148);

/* The row DBAppendRecord adds to "recordtime". The library reads the fields
 * at these offsets; the host may pass a 70-byte record. */
typedef struct KeepbookRecordTime {
  int32_t id;                                /* 0 */
  char address[KEEPBOOK_ADDRESS_FIELD];      /* 4 */
  uint8_t type;                              /* 36 */
  uint8_t method;                            /* 37 */
  SYSTEMTIME start_time;                     /* 38 */
  SYSTEMTIME end_time;                       /* 54 */
} KeepbookRecordTime;
DVR_CHECK_OFFSET(KeepbookRecordTime, address, 4);
DVR_CHECK_OFFSET(KeepbookRecordTime, type, 36);
DVR_CHECK_OFFSET(KeepbookRecordTime, method, 37);
DVR_CHECK_OFFSET(KeepbookRecordTime, start_time, 38);
DVR_CHECK_OFFSET(KeepbookRecordTime, end_time, 54);
#define KEEPBOOK_RECORD_TIME_SIZE 70

DVR_EXTERN_C_BEGIN

/* Compacts and opens the database; database is the file's path, folder is
 * put in front of it (and of the scratch file "DvrData3.mdb") for the
 * compaction, with no separator added. Always 0; whether the database is
 * usable shows in the other results. A second call without DBDllClose does
 * nothing. */
DVR_EXPORT int DBDllInitial(const char* folder, const char* database);
DVR_EXPORT void DBDllClose(void);

/* Adds one row of kind (above). 0 when not initialised; else 1 for a row
 * written, 0 otherwise. */
DVR_EXPORT int DBAddRecord(unsigned int kind, const void* record);
/* Runs one statement (at most 1023 characters) that returns no rows; 1 when
 * it ran, 0 otherwise. */
DVR_EXPORT int DBExecuteSQL(const char* statement);
/* Deletes every row of the table named (one identifier); 0 when not
 * initialised, else 1. */
DVR_EXPORT int DBDeleteAllRecords(const char* table);

/* The table cursor: -1 on failure, 0 for no rows, else the row count. */
DVR_EXPORT int DBOpenTable(const char* statement);
DVR_EXPORT int DBMoveNext(void);
/* text must hold the column's longest text and its NUL. */
DVR_EXPORT int DBGetStrItem(const char* column, char* text);
DVR_EXPORT int DBGetIntItem(const char* column, int* value);
DVR_EXPORT int DBGetTimeItem(const char* column, SYSTEMTIME* time);
DVR_EXPORT int DBGetBoolItem(const char* column, unsigned char* flag);
DVR_EXPORT void DBCloseTable(void);
/* Appends a KeepbookRecordTime to "recordtime" through the open cursor; 1 for
 * a row written, else 0. */
DVR_EXPORT int DBAppendRecord(const char* table, const void* record);

/* Playback positions per device (database version 4 on). */
DVR_EXPORT int DBGetPlayPos(const char* device, SYSTEMTIME* position);
DVR_EXPORT void DBSetPlayPos(const char* device, SYSTEMTIME position);

DVR_EXTERN_C_END

#endif /* DVR_KEEPBOOK_H */
