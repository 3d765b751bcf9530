#include "devconfig/parse_trace.h"

#include "common/debug_trace.h"

namespace dvr::devconfig {

void TraceParse(TraceText text, TracePlace place) {
  const int number = static_cast<int>(place);
  switch (text) {
    case TraceText::kConfigLine:
      DebugTrace("?#%d KMX: PasringConfigCgiToRec error. \n", number);
      return;
    case TraceText::kDetectionLine:
      DebugTrace("?#%d KMX: (DVR.Detection.CH) error. \n", number);
      return;
    case TraceText::kOtherWord:
      DebugTrace("?#%d KMX: PasringOtherCgiToRec error. \n", number);
      return;
  }
}

}  // namespace dvr::devconfig
