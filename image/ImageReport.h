#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

// Internal to the readers: how a failure gets its words. Readers return ImageFail(hr, ...) at the
// point that knows what went wrong; the public entry point passes its result through
// ReportImageResult, which names the reader and file and prints the message once.
HRESULT ImageFail(HRESULT hr, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ClearImageError();
HRESULT ReportImageResult(HRESULT hr, const char* what, const std::string& fileName);
