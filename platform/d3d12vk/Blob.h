#pragma once

#include "platform/d3d12vk/ComObject.h"
#include "platform/d3d12vk/D3DCompiler.h"

#include <d3dcommon.h>

#include <cstdint>
#include <string>
#include <vector>

namespace d3d12vk
{

// ID3DBlob: a reference-counted byte buffer (shader bytecode, serialized root signatures,
// error text).
class Blob final : public ComObject<ID3D10Blob, ID3D10Blob>
{
public:
    static Blob* Make(std::vector<std::uint8_t> bytes);
    // An error blob holds the text with its terminating zero, as the Direct3D compilers write it.
    static Blob* MakeText(const std::string& text);

    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return bytes.size(); }

private:
    explicit Blob(std::vector<std::uint8_t> bytes);

    std::vector<std::uint8_t> bytes;
};

} // namespace d3d12vk
