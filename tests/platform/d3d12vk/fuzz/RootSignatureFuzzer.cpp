// libFuzzer entry for the root-signature blob reader behind CreateRootSignature: any input must give a
// whole description or a refusal with a reason.
#include "tests/platform/d3d12vk/fuzz/RootSignaturePromise.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AbortOnBrokenRootSignaturePromise(data, size);
    return 0;
}
