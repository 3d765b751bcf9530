// The two library markers of libStreamdesk.so; neither plays any role.
#include "streamdesk.h"

extern "C" {

int nStreamdesk = 0;

int fnStreamdesk(void) { return 42; }

}  // extern "C"
