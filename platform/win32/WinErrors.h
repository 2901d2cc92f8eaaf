#pragma once

#include "platform/win32/WinTypes.h"

// The Win32 "file not found" error and the HRESULT that carries it,
// as Windows spells them. The macro is guarded because another platform header may bring it.
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif

constexpr HRESULT HRESULT_E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002L);
