// A preset file as decodePreset reads it.
#include "FuzzChecks.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    requireHandled (fuzzing::checkPresetBytes (data, size));
    return 0;
}
