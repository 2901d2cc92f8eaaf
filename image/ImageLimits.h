#pragma once

#include <cstddef>

// Sizes past which a texture file is refused before anything is allocated. They are the Direct3D 12
// resource limits, so nothing refused here could have been uploaded anyway, plus a cap on the
// pixel memory of one file.
constexpr size_t kMaxTextureDimension = 16384;
constexpr size_t kMaxVolumeDimension = 2048;
constexpr size_t kMaxArraySize = 2048;
constexpr size_t kMaxImageBytes = size_t(1) << 30;
