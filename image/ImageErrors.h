#pragma once

#include "platform/win32/WinErrors.h"
#include "platform/win32/WinTypes.h"

#include <string>

// The Win32 error codes the readers report, as Windows spells them. Each is guarded because
// another platform header may bring the same names.
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif
#ifndef ERROR_READ_FAULT
#define ERROR_READ_FAULT 30L
#endif
#ifndef ERROR_HANDLE_EOF
#define ERROR_HANDLE_EOF 38L
#endif
#ifndef ERROR_NOT_SUPPORTED
#define ERROR_NOT_SUPPORTED 50L
#endif
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif
#ifndef ERROR_ARITHMETIC_OVERFLOW
#define ERROR_ARITHMETIC_OVERFLOW 534L
#endif
#ifndef HRESULT_FROM_WIN32
#define HRESULT_FROM_WIN32(x)                                                                                \
    ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000))
#endif

constexpr HRESULT HRESULT_E_INVALID_DATA = static_cast<HRESULT>(0x8007000DL);
constexpr HRESULT HRESULT_E_READ_FAULT = static_cast<HRESULT>(0x8007001EL);
constexpr HRESULT HRESULT_E_HANDLE_EOF = static_cast<HRESULT>(0x80070026L);
constexpr HRESULT HRESULT_E_NOT_SUPPORTED = static_cast<HRESULT>(0x80070032L);
constexpr HRESULT HRESULT_E_FILE_TOO_LARGE = static_cast<HRESULT>(0x800700DFL);
constexpr HRESULT HRESULT_E_ARITHMETIC_OVERFLOW = static_cast<HRESULT>(0x80070216L);

// Why the last reader call on this thread failed, in words ("truncated DDS: ..."). Empty after a
// success. Every failing public reader also writes the message to stderr unless that is turned off
// (the fuzzers turn it off).
const std::string& GetLastImageError();
void SetImageErrorsToStderr(bool enabled);
bool GetImageErrorsToStderr();
