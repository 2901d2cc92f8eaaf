#pragma once

#include "platform/win32/WinTypes.h"

// Vulkan binds a buffer descriptor only at an offset that is a multiple of the device's uniform and
// storage buffer offset alignments, where Direct3D 12 asks 4 bytes of a root SRV or UAV. The
// layer's device answers GetPrivateData with this GUID by that alignment (a UINT, in bytes), so
// the framework can place root descriptor data where both APIs accept it.
inline constexpr GUID kBufferOffsetAlignmentGuid = {
    0x92f08c1b, 0xbb6f, 0x4bfb, {0x93, 0xf0, 0x17, 0xf0, 0x24, 0x36, 0xa8, 0x81}};
