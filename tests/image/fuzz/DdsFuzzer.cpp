// libFuzzer entry for the DDS reader: any input must give either a whole image that matches its
// metadata, or a failure with a reason.
#include "image/DdsReader.h"
#include "image/ImageErrors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetImageErrorsToStderr(false), true);
    (void)quiet;
    TexMetadata metadata;
    ScratchImage image;
    const HRESULT hr = LoadFromDDSMemory(data, size, DDS_FLAGS_FORCE_RGB, &metadata, image);
    if (FAILED(hr))
    {
        if (GetLastImageError().empty() || image.GetImageCount() != 0)
            std::abort();
        return 0;
    }
    const TexMetadata& held = image.GetMetadata();
    if (held.width != metadata.width || held.height != metadata.height || held.format != metadata.format ||
        image.GetImageCount() == 0)
        std::abort();
    // Touch the last byte so that a short allocation shows up under AddressSanitizer.
    const volatile uint8_t last = image.GetPixels()[image.GetPixelsSize() - 1];
    (void)last;
    return 0;
}
