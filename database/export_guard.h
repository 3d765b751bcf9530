// Every export runs its body through Guarded, so that no exception leaves the
// library: anything thrown becomes the export's failure result.
#pragma once

#include "common/export_guard.h"

namespace keepbook {

using dvr::Guarded;

}  // namespace keepbook
