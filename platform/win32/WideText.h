#pragma once

#include <string>
#include <string_view>

// UTF-8 for SDL and the terminal, wide text (UTF-32 on this platform) for the Win32 interfaces.
// Invalid input becomes U+FFFD rather than being cut short.
std::string NarrowFromWide(std::wstring_view text);
std::wstring WideFromNarrow(std::string_view text);
