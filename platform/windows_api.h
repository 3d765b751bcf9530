// windows.h for the Win32 side of the platform layer, without the macros
// that would rename the layer's own functions (DeleteFile, CopyFile).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef DeleteFile
#undef CopyFile
