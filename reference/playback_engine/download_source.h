/* What the reference playback engine reads of a DownloadRequest besides the
 * destination path: the first 164 bytes, which belong to the engine, hold
 * where the recording is (the device and the search list node that listed
 * it) and the login the device takes. A host fills a DownloadSource and
 * copies it to the start of the request. */
#ifndef DVR_REFERENCE_DOWNLOAD_SOURCE_H
#define DVR_REFERENCE_DOWNLOAD_SOURCE_H

#include "dvr_types.h"

#define REFERENCE_DOWNLOAD_TEXT_FIELD 32
#define REFERENCE_DOWNLOAD_SOURCE_SIZE 164

typedef struct DownloadSource {
  char address[REFERENCE_DOWNLOAD_TEXT_FIELD];  /* 0: the device's host name or IP address */
  int32_t port;                                 /* 32: its HTTP port */
  char user[REFERENCE_DOWNLOAD_TEXT_FIELD];     /* 36 */
  char password[REFERENCE_DOWNLOAD_TEXT_FIELD]; /* 68 */
  int32_t disk;                                 /* 100: the searched disk */
  int32_t number;                               /* 104: the search list node's number */
  uint8_t reserved_108[56];
} DownloadSource;
DVR_CHECK_SIZE(DownloadSource, REFERENCE_DOWNLOAD_SOURCE_SIZE);
DVR_CHECK_OFFSET(DownloadSource, port, 32);
DVR_CHECK_OFFSET(DownloadSource, user, 36);
DVR_CHECK_OFFSET(DownloadSource, password, 68);
DVR_CHECK_OFFSET(DownloadSource, disk, 100);
DVR_CHECK_OFFSET(DownloadSource, number, 104);

#endif /* DVR_REFERENCE_DOWNLOAD_SOURCE_H */
