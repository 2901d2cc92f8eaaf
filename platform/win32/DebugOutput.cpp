/*
 * Writes debug text to stderr and flushes it at once; wide text is narrowed first, null ignored.
 */
#include "platform/win32/DebugOutput.h"

#include "platform/win32/WideText.h"

#include <cstdio>

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void OutputDebugStringW(LPCWSTR text)
{
    if (!text)
        return;
    OutputDebugStringA(NarrowFromWide(text).c_str());
}
