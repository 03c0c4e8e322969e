// An audio file as `fit` reads it (WAV, AIFF or anything posing as one).
#include "FuzzChecks.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    requireHandled (fuzzing::checkAudioFileBytes (data, size));
    return 0;
}
