// The reply key tables of the "Config.cgi" categories, one per section of
// DeviceConfig, in the order each reader tries its keys.
#pragma once

#include <span>

#include "devconfig/key_rows.h"

namespace dvr::devconfig {

std::span<const KeyRow> GeneralKeys();
std::span<const KeyRow> AccountKeys();
std::span<const KeyRow> NetworkKeys();
std::span<const KeyRow> NotificationKeys();
std::span<const KeyRow> DvrKeys();
std::span<const KeyRow> VideoKeys();
std::span<const KeyRow> AudioKeys();
std::span<const KeyRow> PropertiesKeys();
std::span<const KeyRow> CameraKeys();

// Enumerations shared with the readers of the other CGIs.
std::span<const WordCode> UserLevelWords();
std::span<const WordCode> LifetimeWords();

}  // namespace dvr::devconfig
