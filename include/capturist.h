/* The companion library libCapturist.so, written outside this system: it
 * records the live compressed frames and names the files being recorded.
 * The live and playback libraries look these names up at run time; a
 * companion library is written against these declarations. */
#ifndef DVR_CAPTURIST_H
#define DVR_CAPTURIST_H

#include "dvr_types.h"

#ifdef _WIN32
#define CAPTURIST_FILE_NAME "Capturist.dll"
#else
#define CAPTURIST_FILE_NAME "libCapturist.so"
#endif
#define CAPTURIST_FILE_NAME_BUFFER 496

typedef int (DVR_CDECL *CapturistInitialFunction)(int slot, const char* address, const char* name, int flag);
typedef int (DVR_CDECL *CapturistGetBitsImageHandleFunction)(int slot, const void* data, const void* header,
                                                             const void* extra);
typedef int (DVR_CDECL *CapturistIsRecordingFunction)(int slot);
typedef int (DVR_CDECL *CapturistUpdateTitleFunction)(int slot, const char* title);
typedef int (DVR_CDECL *CapturistGetFileNameFunction)(int channel, char* buffer);

DVR_EXTERN_C_BEGIN
/* A new live connection in slot; flag 1 when the second option byte is 0. */
int Initial(int slot, const char* address, const char* name, int flag);
/* One compressed frame: its data, its 32-byte BitsHeader and 42-byte BitsExtra. */
int Get_BitsImage_Handle(int slot, const void* data, const void* header, const void* extra);
/* Nonzero while slot is being recorded. */
int IsRecording(int slot);
int UpdateTitle(int slot, const char* title);
/* Writes the name of the file recorded on channel into buffer (496 bytes). */
int GetFileName(int channel, char* buffer);
DVR_EXTERN_C_END

#endif /* DVR_CAPTURIST_H */
