// libFuzzer entry for the platform-codec reader: mostly exercises our header peeking (sizes, the
// sRGB chunk walk) in front of SDL2_image; any input must give a whole image or a failure with a
// reason.
#include "image/CodecReader.h"
#include "tests/image/fuzz/ReadPromise.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceImageErrors();
    TexMetadata metadata;
    ScratchImage image;
    const HRESULT hr = LoadFromWICMemory(data, size, WIC_FLAGS_FORCE_RGB, &metadata, image);
    AbortOnBrokenReadPromise(hr, metadata, image);
    // The platform codecs decode one image per file.
    if (SUCCEEDED(hr) && image.GetImageCount() != 1)
        std::abort();
    return 0;
}
