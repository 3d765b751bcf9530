/* The reference companion library libCapturist.so: besides the companion
 * functions of include/capturist.h it exports these, with which the host
 * chooses where recordings go, which slots are recorded and where their
 * record log rows are written. Every function may be called from any thread. */
#ifndef DVR_CAPTURIST_CONTROL_H
#define DVR_CAPTURIST_CONTROL_H

#include "capturist.h"
#include "dvr_types.h"

/* Defaults and bounds of CapturistSettings. */
#define CAPTURIST_DEFAULT_FILE_BYTES (256u << 20)
#define CAPTURIST_MAX_FILE_BYTES (1024u << 20)
#define CAPTURIST_DEFAULT_FILE_SECONDS 3600u
#define CAPTURIST_SLOTS 16
/* The folder path leaves room for the file names the library makes. */
#define CAPTURIST_FOLDER_LIMIT 200

typedef struct CapturistSettings {
  /* An existing folder that receives the recordings ("<folder>/slotNN_YYYYMMDD_HHMMSS.kmx"
   * and ".idx"); at most CAPTURIST_FOLDER_LIMIT characters. */
  const char* folder;
  /* The dlopen handle of libKeepbook.so; its DBAddRecord receives a
   * "recordlog" row (kinds 4..6) for every file. 0 = no rows. */
  void* keepbook_module;
  /* A new file starts at the first key picture after this many bytes
   * (0 = CAPTURIST_DEFAULT_FILE_BYTES; at most CAPTURIST_MAX_FILE_BYTES)... */
  uint32_t file_bytes;
  /* ...or after this many seconds (0 = CAPTURIST_DEFAULT_FILE_SECONDS). */
  uint32_t file_seconds;
} CapturistSettings;

DVR_EXTERN_C_BEGIN
/* Copied; applies to files started from now on. 1, or 0 when the folder is
 * missing or too long. */
int CapturistSetup(const CapturistSettings* settings);
/* Starts recording slot 1..16; record_event 1..3 becomes the record log's
 * event (the row kind is 3 + record_event). The first file starts at the
 * slot's next key picture. 1, or 0 when not set up or the arguments are wrong. */
int CapturistStartRecording(int slot, int record_event);
/* Finishes the slot's file and stops recording it. 1, or 0 when it was not recorded. */
int CapturistStopRecording(int slot);
/* Finishes every file; the settings stay. */
void CapturistStopAll(void);
DVR_EXTERN_C_END

#endif /* DVR_CAPTURIST_CONTROL_H */
