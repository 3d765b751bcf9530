// The settings that cameras of types 24 and 25 and recorders of type 31
// report over HTTP, read at login through the engine's HttpGet and the
// reply parser. Every failure is silent: the fields keep their values.
#pragma once

#include "device_settings.h"
#include "dvr_records.h"

namespace dvr::live {

struct LiveConnection;
struct LiveState;

// Called by Login of a new connection after PrepareDeviceAtLogin. The
// address, port and credentials are those of host_params, the LoginParams
// the host passed. Other device types read nothing.
void ReadDeviceSettingsAtLogin(const LiveState& state, LiveConnection& connection, unsigned slot,
                               const LoginParams& host_params);

// Copy what a reply gave into the connection's overlay settings, holding
// the connection's motion lock that the picture path reads them under. For
// anyone who changes them after login as well.
// Camera: display 1 or 3 sets the title switch and copies a title that is
// not empty; the position text sets the title position when it is a
// beginning of "U-L", "U-R", "D-L" or "D-R" (compared without regard to case).
void ApplyCameraTitleSettings(LiveConnection& connection, const CameraSettings& camera);
// Recorder: the titles of channels 1 to 4 that are not empty, the date
// format and the title switch into the TitleOverlay (cut to its fields).
void ApplyRecorderTitleSettings(LiveConnection& connection, const DvrSettings& recorder);

}  // namespace dvr::live
