// libFuzzer entry for the DDS reader: any input must give either a whole image that matches its
// metadata, or a failure with a reason.
#include "image/DdsReader.h"
#include "tests/image/fuzz/ReadPromise.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceImageErrors();
    TexMetadata metadata;
    ScratchImage image;
    const HRESULT hr = LoadFromDDSMemory(data, size, DDS_FLAGS_FORCE_RGB, &metadata, image);
    AbortOnBrokenReadPromise(hr, metadata, image);
    return 0;
}
