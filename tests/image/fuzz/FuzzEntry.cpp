// The libFuzzer entry of one fuzz target, chosen at build time.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ORDOLIN_FUZZ_ENTRY(data, size);
}
