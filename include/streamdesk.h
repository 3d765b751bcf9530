/* libStreamdesk.so: live view and device control.
 *
 * A host loads the library with dlopen and looks every export up by name
 * (the four engine entry points by their decorated C++ names). It calls
 * LiveDllInitial once, before anything else, and LiveDllClose once, last;
 * neither may run concurrently with another export. The other exports are
 * called from the host's threads; the engine calls the entry points on its
 * own threads.
 *
 * Slots are connection numbers 1..16, passed as unsigned 8-bit values; a
 * slot outside 1..16 is an empty slot. */
#ifndef DVR_STREAMDESK_H
#define DVR_STREAMDESK_H

#include "dvr_records.h"
#include "dvr_types.h"
#include "live_engine.h"
#include "live_records.h"

#define STREAMDESK_SLOT_COUNT 16
#define STREAMDESK_CONNECT_BLOCK_SIZE 524

/* Window messages posted to the host window (never sent). */
#define STREAMDESK_MSG_CONNECTION_BROKEN 2024   /* wParam slot, lParam LoginParams* */
#define STREAMDESK_MSG_RELOGIN_DONE 2025        /* wParam slot, lParam LoginParams* */
#define STREAMDESK_MSG_STATUS 2027              /* wParam 1 PictureStatus*, 2 StreamStatus*, 3 slot */
#define STREAMDESK_MSG_STALL 2033               /* wParam slot, lParam 0 (code -3) or 1 (code -4) */
#define STREAMDESK_MSG_SERVER_EXTRA 2044        /* wParam slot, lParam the new enabled value 0 or 1 */

#define STREAMDESK_STATUS_PICTURE 1
#define STREAMDESK_STATUS_STREAM 2
#define STREAMDESK_STATUS_CHANNEL_NUMBER 3

DVR_EXTERN_C_BEGIN

/* Starts the library: registers its entry points with engine, binds
 * DBAddRecord from database_module and Get_BitsImage_Handle, IsRecording and
 * Initial from companion_module (either may be 0: that feature is off),
 * starts the relogin worker and creates the audio player. Returns 1. A
 * second call before LiveDllClose changes nothing and returns 1. */
DVR_EXPORT int LiveDllInitial(void* database_module, void* companion_module, LiveEngine* engine);
/* Logs out every connection, ends the relogin worker and frees everything. */
DVR_EXPORT void LiveDllClose(void);

/* The connection whose periodic status messages are posted; 0 stops them. */
DVR_EXPORT void SetMsgChannel(unsigned char slot);
/* Nonzero: pictures reach the image callback as TestFrame and frames are ignored. */
DVR_EXPORT void SetTestMode(int flag);
/* The connection's LoginParams, valid until Logout of slot; 0 for an empty slot. */
DVR_EXPORT LoginParams* GetLoginParams(unsigned char slot);

/* Logs in a new connection (params given; slot ignored) or re-establishes the
 * connection of slot (params 0). Returns the slot, 0 when all 16 are taken,
 * else the engine's failing Connect or Start result. sound_on: nonzero = the
 * new connection's sound is on (read only when the device delivers sound). */
DVR_EXPORT int Login(unsigned char slot, HostWindow* window, LoginParams* params, const int* sound_on,
                     unsigned short volume);
/* Lets frames flow. Each pair may be 0 to keep the current one. The image
 * callback receives a FrameRecord* (TestFrame* in test mode), valid only
 * during the call, on an engine thread. StartRun never waits for a callback:
 * a picture being handed to the host goes to the pair it started with, every
 * later picture to the new pair. */
DVR_EXPORT void StartRun(unsigned char slot, const DvrFrameCallbackPair* image_callback,
                         const DvrFrameCallbackPair* second_callback);
/* 1, or 0 for an empty slot. Waits for a relogin pass of the library in
 * progress and for the picture of the connection being handed to the host;
 * once it returns, the callbacks are no longer called for this connection
 * and its motion buffer is no longer written, so the host may free what its
 * callback uses. The image callback may log out its own connection. A host
 * whose image callback waits for one of its own threads (for example hands
 * the picture to its UI thread and waits for it to be drawn) must not call
 * Logout on that thread while the callback waits: Logout would wait for the
 * callback and the callback for the thread. Let the callback hand over
 * without waiting, or call Logout from another thread. */
DVR_EXPORT int Logout(unsigned char slot);
/* Copies the address and port of params into the connection; 0 for an empty slot. */
DVR_EXPORT int SetLoginParams(unsigned char slot, const LoginParams* params);
/* Copies the connection's 524-byte ConnectBlock to destination; 0 for an empty slot. */
DVR_EXPORT int GetLoginGetParams(unsigned char slot, void* destination);
/* The two flags of type-23 cameras; 1 on success, else 0. */
DVR_EXPORT int SetServerExtraParam(unsigned char slot, unsigned char kind, const int* value);

/* Chooses which connections are displayed (and so which deliver pictures). */
DVR_EXPORT void Switchdisplay(unsigned char show, unsigned char hide, unsigned char slot, int with_sound);
/* Motion copy into buffer, then event is set; on 0 switches it off. Returns
 * 0 for an empty slot. Once it returns with on 0, buffer may be freed. */
DVR_EXPORT int SetMotionSettingSwitch(unsigned char slot, int on, void* buffer, HostEvent* event);

DVR_EXPORT void SwitchAudio(unsigned char slot, int on, int remember);
/* The low 16 bits become the left and right volume. */
DVR_EXPORT void SetAudioVolume(unsigned int volume);
DVR_EXPORT void SetVolumeCtrl(int on);
/* 1 when the device of slot delivers sound; 0 for an empty slot. */
DVR_EXPORT int bHasAudio(unsigned char slot);

/* Reads a device's configuration: query type (low 8 bits) on the connection
 * of slot (low 8 bits) into record, of the layout the type names
 * (config_commands.h, device_config.h). target: a RemoteTarget for types 19,
 * 20 and 25 (which may run on a slot without a connection), the address of
 * a sequence number 1..4 for type 24, else not read. 1 on success, else 0,
 * with the record as the parser left it. Blocks until the device answers. */
DVR_EXPORT int GetDeviceConfig(int slot, int type, void* target, void* record);
/* Changes a device's configuration: command type with its record. 1 on
 * success, else 0. A record text holding "&", "#" or a control character
 * fails the command without a request, and so does any request of the
 * command: nothing is sent unless every request it would send is sound.
 * After success the library mirrors a device title, recorder overlay
 * settings and the connection user's new password into its own state. The
 * password is mirrored after command 15 only when its user name equals the
 * connection's exactly, and replaces the stored one when the two differ in
 * any byte: user names and passwords are compared case-sensitively. Blocks
 * until the device answers. */
DVR_EXPORT int SetDeviceConfig(int slot, int type, void* record);
/* Serial PTZ command index command (template table) on channel (0 the
 * device's own port, 1..16 a recorder channel) with speed as trailer.
 * 0 for an empty slot, a connection not logged in or a channel outside 0..16. */
DVR_EXPORT int SendPtzCommand(unsigned char slot, int channel, unsigned char command, unsigned char speed);
/* A recorder key code: a channel switch when *select is nonzero and the
 * device allows one, else the master serial command or the engine's
 * recorder command. 0 for an empty slot or a connection not logged in. */
DVR_EXPORT int SendDvrCommand(unsigned char slot, int command, int* select);

DVR_EXPORT int fnStreamdesk(void);  /* 42 */
DVR_EXPORT_DATA extern int nStreamdesk;  /* 0 */

DVR_EXTERN_C_END

#ifdef __cplusplus
/* The engine entry points, exported under their decorated names
 * (_Z11KMX_GetBitshll, _Z15KMX_GetRawImagehll, _Z15KMX_GetRawAudiohll,
 * _Z16KMX_GetCallErroriiii). The middle argument is the record's address. */
DVR_EXPORT int KMX_GetBits(unsigned char slot, long bits, long extra);
DVR_EXPORT int KMX_GetRawImage(unsigned char slot, long frame, long extra);
DVR_EXPORT int KMX_GetRawAudio(unsigned char slot, long audio, long extra);
DVR_EXPORT int KMX_GetCallError(int slot, int code, int a, int b);
#endif

#endif /* DVR_STREAMDESK_H */
