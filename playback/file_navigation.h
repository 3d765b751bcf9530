// Starting a channel on its file list and moving through the list. Host
// thread only.
#pragma once

#include "rewindle.h"

namespace dvr::playback {

int StartChannel(int channel, HostWindow* window, const int* make_audio, unsigned int volume, int from_start);
int PlayNext(int channel, int reset, int* at_end);
int PlayLast(int channel, int* at_start);
int ChangeFile(int channel, const char* path, int* failed);
int IsFileInList(const char* path);

}  // namespace dvr::playback
