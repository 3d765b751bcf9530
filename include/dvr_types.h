/* Types shared by the three libraries, their hosts, engines and the companion
 * library. C99-compatible; every record that crosses a library boundary is
 * declared once here or in the library headers beside this one. */
#ifndef DVR_TYPES_H
#define DVR_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define DVR_STATIC_ASSERT(condition, message) static_assert(condition, message)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define DVR_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#else
#define DVR_PASTE_(a, b) a##b
#define DVR_PASTE(a, b) DVR_PASTE_(a, b)
#define DVR_STATIC_ASSERT(condition, message) \
  typedef char DVR_PASTE(dvr_static_assert_, __COUNTER__)[(condition) ? 1 : -1]
#endif

/* Checked on every target: records without addresses. */
#define DVR_CHECK_OFFSET(type, field, offset) \
  DVR_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " must be at offset " #offset)
#define DVR_CHECK_SIZE(type, size) DVR_STATIC_ASSERT(sizeof(type) == (size), #type " must be " #size " bytes")

/* 1 on a 32-bit (ILP32) target, where records with addresses have their exact
 * published layout; on LP64 the offsets after an address shift. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#define DVR_ILP32 1
#else
#define DVR_ILP32 0
#endif

#ifdef __cplusplus
#define DVR_EXTERN_C extern "C"
#define DVR_EXTERN_C_BEGIN extern "C" {
#define DVR_EXTERN_C_END }
#else
#define DVR_EXTERN_C
#define DVR_EXTERN_C_BEGIN
#define DVR_EXTERN_C_END
#endif

/* The calling convention of every export, callback and engine operation:
 * __cdecl on Windows (the names stay undecorated; __stdcall would append @N),
 * the platform's only one elsewhere. On Windows the export tables come from
 * .def files, so DVR_EXPORT only fixes the convention there; DVR_EXPORT_DATA
 * marks exported variables. */
#ifdef _WIN32
#define DVR_CDECL __cdecl
#define DVR_EXPORT DVR_CDECL
#define DVR_EXPORT_DATA
#else
#define DVR_CDECL
#define DVR_EXPORT __attribute__((visibility("default")))
#define DVR_EXPORT_DATA DVR_EXPORT
#endif

/* Window messages are numbered from WM_USER. */
#define DVR_WM_USER 1024

#ifdef _WIN32
/* The platform's own SYSTEMTIME, window and event handles: a HostWindow* is
 * an HWND that messages are posted to with PostMessage, a HostEvent* a HANDLE
 * that SetEvent sets. 0 is none. */
#include <windef.h>
#include <minwinbase.h>
#ifdef STRICT
typedef struct HWND__ HostWindow;
#else
typedef void HostWindow;
#endif
typedef void HostEvent;
#else
/* The platform's date-time record: eight unsigned 16-bit fields. Day of week
 * counts 0 = Sunday .. 6 = Saturday. */
typedef struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} SYSTEMTIME;

/* A host window: the libraries post their notifications through `post`, which
 * only queues the message and returns; it never calls back into a library.
 * A window handle is a HostWindow*, 0 is none. */
typedef struct HostWindow HostWindow;
struct HostWindow {
  void (*post)(HostWindow* self, uint32_t message, uintptr_t wparam, intptr_t lparam);
};

/* A host event, set after each motion copy. 0 is none. */
typedef struct HostEvent HostEvent;
struct HostEvent {
  void (*set)(HostEvent* self);
};
#endif
DVR_CHECK_SIZE(SYSTEMTIME, 16);

/* Host callbacks are registered as pairs of a function and a user value that
 * is passed back as the first argument. */
typedef void (DVR_CDECL *DvrFrameCallback)(uintptr_t user, const void* record);
typedef struct DvrFrameCallbackPair {
  DvrFrameCallback function;
  uintptr_t user;
} DvrFrameCallbackPair;

typedef void (DVR_CDECL *DvrPlayStatusCallback)(uintptr_t user, int32_t channel, int32_t code, const void* address);
typedef struct DvrPlayStatusCallbackPair {
  DvrPlayStatusCallback function;
  uintptr_t user;
} DvrPlayStatusCallbackPair;

#if DVR_ILP32
DVR_CHECK_SIZE(DvrFrameCallbackPair, 8);
DVR_CHECK_SIZE(DvrPlayStatusCallbackPair, 8);
#endif

#endif /* DVR_TYPES_H */
