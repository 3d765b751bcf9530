// The parser's diagnostics. Each names the place in the parser that wrote it.
#pragma once

namespace dvr::devconfig {

enum class TraceText {
  kConfigLine,      // "?#%d KMX: PasringConfigCgiToRec error. \n"
  kDetectionLine,   // "?#%d KMX: (DVR.Detection.CH) error. \n"
  kOtherWord,       // "?#%d KMX: PasringOtherCgiToRec error. \n"
};

enum class TracePlace {
  kStatusNotOk = 1,
  kNumberUnreadable = 2,
  kWordUnknown = 3,
  kHexListUnreadable = 4,
  kEntryNumberUnreadable = 5,
  kEntryNumberOutOfRange = 6,
  kEntryKeyMissing = 7,
  kGeneralKeyMissing = 8,
  kEntryNotReady = 9,
  kOtherLineUnreadable = 10,
};

void TraceParse(TraceText text, TracePlace place);

}  // namespace dvr::devconfig
