// libFuzzer entry for the SPIR-V reading of .cso files: parsing, reflection and the rewrite pipeline
// creation applies must refuse anything they cannot follow, with a reason, and never read outside the code.
#include "tests/platform/d3d12vk/fuzz/SpirvPromise.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnBrokenSpirvPromise(data, size);
    return 0;
}
