// libFuzzer entry for the platform-codec reader: mostly exercises our header peeking (sizes, the
// sRGB chunk walk) in front of SDL2_image; any input must give a whole image or a failure with a
// reason.
#include "image/CodecReader.h"
#include "image/ImageErrors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetImageErrorsToStderr(false), true);
    (void)quiet;
    TexMetadata metadata;
    ScratchImage image;
    const HRESULT hr = LoadFromWICMemory(data, size, WIC_FLAGS_FORCE_RGB, &metadata, image);
    if (FAILED(hr))
    {
        if (GetLastImageError().empty() || image.GetImageCount() != 0)
            std::abort();
        return 0;
    }
    if (image.GetImageCount() != 1 || image.GetMetadata().width != metadata.width)
        std::abort();
    const volatile uint8_t last = image.GetPixels()[image.GetPixelsSize() - 1];
    (void)last;
    return 0;
}
