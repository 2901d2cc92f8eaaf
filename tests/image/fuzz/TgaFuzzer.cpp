// libFuzzer entry for the TGA reader: any input must give either a whole image that matches its
// metadata, or a failure with a reason.
#include "image/TgaReader.h"
#include "tests/image/fuzz/ReadPromise.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceImageErrors();
    TexMetadata metadata;
    ScratchImage image;
    const HRESULT hr = LoadFromTGAMemory(data, size, TGA_FLAGS_NONE, &metadata, image);
    AbortOnBrokenReadPromise(hr, metadata, image);
    return 0;
}
