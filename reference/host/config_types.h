// The numbers of the configuration queries (GetDeviceConfig) and commands
// (SetDeviceConfig) that dvrhost sends, by name.
#pragma once

namespace dvr::host {

inline constexpr int kQueryWholeConfiguration = 1;  // DeviceConfig
inline constexpr int kQueryGeneral = 2;             // GeneralSettings
inline constexpr int kQueryCameraSettings = 6;      // CameraSettings
inline constexpr int kQueryDiskInfo = 19;             // DiskInfo, of a RemoteTarget
inline constexpr int kQuerySearchList = 20;           // DiskInfo with SearchListNodes, of a RemoteTarget
inline constexpr int kQueryPtzLimits = 21;          // PtzLimits
inline constexpr int kQueryPtzLocation = 22;        // PtzLocation
inline constexpr int kQueryPresetList = 23;         // PresetList

inline constexpr int kCommandChangeConfiguration = 1;  // DeviceConfig with its masks
inline constexpr int kCommandMoveTo = 3;               // PtzLocation
inline constexpr int kCommandDeletePreset = 21;        // PresetEntry (its number)
inline constexpr int kCommandAddPreset = 22;           // PresetEntry

}  // namespace dvr::host
