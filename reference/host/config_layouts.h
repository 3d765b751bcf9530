// The field descriptions of every record that GetDeviceConfig fills or
// SetDeviceConfig takes (and of the second argument of the queries that
// have one). JSON names are the members' names in include/.
#pragma once

#include "reference/host/config_fields.h"

namespace dvr::host {

// The whole configuration and its sections.
extern const RecordLayout kDeviceConfigLayout;
extern const RecordLayout kGeneralSettingsLayout;
extern const RecordLayout kAccountSettingsLayout;
extern const RecordLayout kNetworkSettingsLayout;
extern const RecordLayout kVideoSettingsLayout;
extern const RecordLayout kNotificationSettingsLayout;
extern const RecordLayout kPropertiesSettingsLayout;
extern const RecordLayout kDvrSettingsLayout;
extern const RecordLayout kCameraSettingsLayout;

// The list and status records of the other queries.
extern const RecordLayout kOnlineUserListLayout;
extern const RecordLayout kSystemTimeLayout;
extern const RecordLayout kEventLogListLayout;
extern const RecordLayout kDiskInfoLayout;
extern const RecordLayout kPtzLimitsLayout;
extern const RecordLayout kPtzLocationLayout;
extern const RecordLayout kPresetListLayout;
extern const RecordLayout kLoginInfoLayout;

// Query inputs: the device addressed by the query itself, a sequence number.
extern const RecordLayout kRemoteTargetLayout;
extern const RecordLayout kSequenceNumberLayout;

// Command inputs.
extern const RecordLayout kPresetEntryLayout;
extern const RecordLayout kHotPointRequestLayout;
extern const RecordLayout kSerialPtzRequestLayout;
extern const RecordLayout kImageAdjustRequestLayout;
extern const RecordLayout kUserRequestLayout;
extern const RecordLayout kSntpRequestLayout;
extern const RecordLayout kAnchorRequestLayout;
// Commands whose record is one int32.
extern const RecordLayout kCalibrationStepLayout;
extern const RecordLayout kSerialCommandIndexLayout;
extern const RecordLayout kChannelNumberLayout;
extern const RecordLayout kAudioChannelLayout;
extern const RecordLayout kMaximumUserCountLayout;

}  // namespace dvr::host
