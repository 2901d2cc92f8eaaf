/*
 * Answers the Win32 module and current directory calls through std::filesystem and the
 * /proc/self/exe link. File system errors are collected in error codes and turned into 0 or FALSE.
 */
#include "platform/win32/Module.h"

#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
// Any non-null value identifies the executable; nothing dereferences it.
HINSTANCE__ g_executableModule{};

// Text exactly as long as the buffer is cut too, because the terminator needs a place: "abcd" with
// size 4 is stored as "abc" and returns 4, while size 5 stores it whole and also returns 4.
DWORD CopyOut(const std::wstring& text, wchar_t* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (text.size() >= size)
    {
        std::wmemcpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = L'\0';
        return size;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
} // namespace

// Any name gives null, even the executable's own.
HMODULE GetModuleHandleW(const wchar_t* moduleName)
{
    return moduleName ? nullptr : &g_executableModule;
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* fileName, DWORD size)
{
    // A null module stands for the executable, as in Win32.
    if (module && module != &g_executableModule)
        return 0;
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return 0;
    return CopyOut(path.wstring(), fileName, size);
}

BOOL SetCurrentDirectoryW(const wchar_t* pathName)
{
    if (!pathName)
        return FALSE;
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::path(pathName), ec);
    return ec ? FALSE : TRUE;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, wchar_t* buffer)
{
    std::error_code ec;
    const auto path = std::filesystem::current_path(ec);
    if (ec)
        return 0;
    const std::wstring text = path.wstring();
    // Win32 reports the size needed, terminator included, when the buffer is too small.
    if (!buffer || text.size() >= bufferLength)
        return static_cast<DWORD>(text.size() + 1);
    return CopyOut(text, buffer, bufferLength);
}
