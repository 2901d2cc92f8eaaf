/*
 * Keeps one failure message per thread, so readers on different threads don't overwrite each
 * other's reason, while the stderr switch is shared by the whole process. ImageFail stores the
 * bare reason, and ReportImageResult later puts the reader and file name in front.
 */
#include "image/ImageErrors.h"

#include "image/ImageReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
thread_local std::string lastError;
std::atomic<bool> errorsToStderr{true};
} // namespace

const std::string& GetLastImageError()
{
    return lastError;
}

void SetImageErrorsToStderr(bool enabled)
{
    errorsToStderr = enabled;
}

bool GetImageErrorsToStderr()
{
    return errorsToStderr;
}

HRESULT ImageFail(HRESULT hr, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Formats into a local buffer first; text beyond 511 characters is cut off.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    lastError = text;
    return hr;
}

void ClearImageError()
{
    lastError.clear();
}

HRESULT ReportImageResult(HRESULT hr, const char* what, const std::string& fileName)
{
    if (SUCCEEDED(hr))
    {
        lastError.clear();
        return hr;
    }
    // Covers a failing HRESULT that was returned without ImageFail.
    if (lastError.empty())
        lastError = "failed";
    std::string message = what;
    if (!fileName.empty())
        message += " \"" + fileName + "\"";
    lastError = message + ": " + lastError;
    if (errorsToStderr)
        std::fprintf(stderr, "%s\n", lastError.c_str());
    return hr;
}
