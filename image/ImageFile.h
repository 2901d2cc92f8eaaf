#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole texture file. The wide name is converted to UTF-8 for the C library; a missing
// file fails with HRESULT_E_FILE_NOT_FOUND, a file over the readers' size cap with
// HRESULT_E_FILE_TOO_LARGE.
HRESULT ReadImageFile(const wchar_t* file, std::vector<uint8_t>& bytes);
std::string ImageFileName(const wchar_t* file);
