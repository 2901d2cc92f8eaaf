#pragma once

// What every image reader promises on any input, checked after each fuzzed read and on each kept
// input the unit tests replay.

#include "image/ImageErrors.h"
#include "image/ScratchImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The promise a read broke, in words, or nullptr when it kept it: a failure names its reason and
// leaves no image behind; a success holds images that match the metadata it handed back, and all
// of their bytes can be read (a short allocation shows up under AddressSanitizer).
inline const char* BrokenReadPromise(HRESULT hr, const TexMetadata& metadata, const ScratchImage& image)
{
    if (FAILED(hr))
    {
        if (GetLastImageError().empty())
            return "a failed read gave no reason";
        if (image.GetImageCount() != 0)
            return "a failed read left an image behind";
        return nullptr;
    }
    const TexMetadata& held = image.GetMetadata();
    if (held.width != metadata.width || held.height != metadata.height || held.format != metadata.format)
        return "the image differs from the metadata handed back";
    if (image.GetImageCount() == 0 || image.GetPixelsSize() == 0)
        return "a successful read holds no image";
    const volatile uint8_t last = image.GetPixels()[image.GetPixelsSize() - 1];
    (void)last;
    return nullptr;
}

// For the fuzzers: stops at the first broken promise, saying which.
inline void AbortOnBrokenReadPromise(HRESULT hr, const TexMetadata& metadata, const ScratchImage& image)
{
    if (const char* broken = BrokenReadPromise(hr, metadata, image))
    {
        std::fprintf(stderr, "%s\n", broken);
        std::abort();
    }
}

// Once per fuzzing process: the readers' messages would bury the fuzzer's own output.
inline void SilenceImageErrors()
{
    static const bool silenced = (SetImageErrorsToStderr(false), true);
    (void)silenced;
}
