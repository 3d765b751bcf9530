// The two library markers of libRewindle.so; neither plays any role.
#include "rewindle.h"

extern "C" {
int nRewindle = 0;
}

int fnRewindle() { return 42; }
