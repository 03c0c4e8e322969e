// The update service's reply body.
#include "FuzzChecks.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    requireHandled (fuzzing::checkUpdateReply (data, size));
    return 0;
}
