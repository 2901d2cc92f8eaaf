/*
 * Passes a command string to the shared MciDevices and copies its answer into the caller's buffer,
 * in a narrow and a wide form. The window handle is ignored.
 */
#include "platform/mci/MciSendString.h"

#include "platform/mci/MciDevices.h"
#include "platform/win32/WideText.h"

#include <cstring>
#include <cwchar>
#include <string>

MCIERROR mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength, HWND)
{
    if (!command)
        return MCIERR_UNRECOGNIZED_COMMAND;
    std::string answer;
    const MCIERROR result = MciDevices::Get().Execute(command, answer);
    // A caller that wants no answer may pass a null buffer or a length of 0. A failed command has
    // an empty answer, so the buffer then gets an empty string.
    if (returnString && returnLength > 0)
    {
        // Room for the terminating zero is needed: "playing" has 7 characters and fits a length of
        // 8, not 7. On overflow the command has already run.
        if (answer.size() >= returnLength)
            return MCIERR_PARAM_OVERFLOW;
        std::memcpy(returnString, answer.c_str(), answer.size() + 1);
    }
    return result;
}

MCIERROR mciSendStringW(LPCWSTR command, LPWSTR returnString, UINT returnLength, HWND)
{
    if (!command)
        return MCIERR_UNRECOGNIZED_COMMAND;
    std::string answer;
    const MCIERROR result = MciDevices::Get().Execute(NarrowFromWide(command), answer);
    if (returnString && returnLength > 0)
    {
        const std::wstring wide = WideFromNarrow(answer);
        if (wide.size() >= returnLength)
            return MCIERR_PARAM_OVERFLOW;
        std::wmemcpy(returnString, wide.c_str(), wide.size() + 1);
    }
    return result;
}
