/*
 * Makes heap blobs that start with one reference, which the caller must release; both factories
 * move their bytes into the private constructor.
 */
#include "platform/d3d12vk/Blob.h"

namespace d3d12vk
{

Blob* Blob::Make(std::vector<std::uint8_t> bytes)
{
    return new Blob(std::move(bytes));
}

Blob* Blob::MakeText(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return new Blob(std::move(bytes));
}

// Inside the initialiser's parentheses, bytes is the parameter, which hides the member.
Blob::Blob(std::vector<std::uint8_t> bytes) : ComObject("ID3DBlob"), bytes(std::move(bytes)) {}

} // namespace d3d12vk
