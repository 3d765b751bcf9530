/* The test companion library libCapturist.so: it exports the companion
 * functions of capturist.h and records what it receives, and offers
 * inspection functions with the prefix TestCapturist_ that tests look up by
 * name (test_capturist_client.h does it for them). Every function may be
 * called from any thread. */
#ifndef DVR_TEST_CAPTURIST_H
#define DVR_TEST_CAPTURIST_H

#include "capturist.h"
#include "dvr_types.h"

#define TEST_CAPTURIST_TEXT_FIELD 256
#define TEST_CAPTURIST_HEADER_SIZE 32
#define TEST_CAPTURIST_EXTRA_SIZE 42
/* Slots and channels 0..TEST_CAPTURIST_MAX_SLOT are tracked one by one. */
#define TEST_CAPTURIST_MAX_SLOT 32

/* One call of Initial or UpdateTitle. Texts are cut to the field and
 * always terminated; a null text arrives as "" with text_was_null set. */
typedef struct TestCapturistCall {
  int slot;
  int flag;                                      /* Initial: flag; UpdateTitle: 0 */
  int text_was_null;
  char address[TEST_CAPTURIST_TEXT_FIELD];       /* Initial: address; UpdateTitle: title */
  char name[TEST_CAPTURIST_TEXT_FIELD];          /* Initial: name */
} TestCapturistCall;

/* One call of Get_BitsImage_Handle: the addresses and a copy of both records. */
typedef struct TestCapturistBits {
  int slot;
  const void* data;
  unsigned char header[TEST_CAPTURIST_HEADER_SIZE];
  unsigned char extra[TEST_CAPTURIST_EXTRA_SIZE];
} TestCapturistBits;

DVR_EXTERN_C_BEGIN
/* Forgets every call and setting. */
void TestCapturist_Reset(void);

int TestCapturist_InitialCount(void);
/* Copies the index-th Initial call (0 = the first); 0 when there is none. */
int TestCapturist_InitialAt(int index, TestCapturistCall* call);

int TestCapturist_UpdateTitleCount(void);
/* From now on UpdateTitle calls hook(slot, context) first, outside the
 * library's lock, before it records the call; a null hook (the initial
 * state) calls nothing. Reset removes the hook. */
typedef void (*TestCapturistUpdateTitleHook)(int slot, void* context);
void TestCapturist_SetUpdateTitleHook(TestCapturistUpdateTitleHook hook, void* context);
int TestCapturist_UpdateTitleAt(int index, TestCapturistCall* call);

/* Get_BitsImage_Handle calls for slot, or for every slot when slot is 0. */
int TestCapturist_BitsCount(int slot);
/* The last Get_BitsImage_Handle call for slot (0 = any slot); 0 when none. */
int TestCapturist_LastBits(int slot, TestCapturistBits* bits);

/* What IsRecording(slot) answers from now on (initially 0); slot 0 sets every slot. */
void TestCapturist_SetRecording(int slot, int value);
int TestCapturist_IsRecordingCount(void);

/* From now on GetFileName(channel) writes name and returns 1; a null name
 * makes it return 0 and leave the buffer alone (the initial state). */
void TestCapturist_SetFileName(int channel, const char* name);
int TestCapturist_GetFileNameCount(void);
DVR_EXTERN_C_END

#endif /* DVR_TEST_CAPTURIST_H */
