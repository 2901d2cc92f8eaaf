/*
 * Turns failing result codes into exceptions with readable text. ThrowIfFailed lets successes
 * through and gets its wording from ResultMessageText, which searches a fixed table first and
 * formats the number itself when the table has no entry. The table is constant and the text buffer
 * is local, so concurrent calls share no mutable state here.
 */
#include "d3d12/ThrowIfFailed.h"

#include "platform/win32/DebugOutput.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WinErrors.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace
{

struct SystemMessage
{
    // Unsigned, so that codes with the top bit set can stand in the table as plain hex literals; a
    // signed field would make them narrowing errors inside the braces.
    uint32_t code;
    const wchar_t* text;
};

// The system message table's entries for the codes Direct3D 12 and DXGI return, without the
// line end the table carries.
constexpr SystemMessage kSystemMessages[] = {
    {0x80004001u, L"Not implemented"},
    {0x80004002u, L"No such interface supported"},
    {0x80004003u, L"Invalid pointer"},
    {0x80004004u, L"Operation aborted"},
    {0x80004005u, L"Unspecified error"},
    {0x8000FFFFu, L"Catastrophic failure"},
    {static_cast<uint32_t>(HRESULT_E_FILE_NOT_FOUND), L"The system cannot find the file specified."},
    {0x80070003u, L"The system cannot find the path specified."},
    {0x80070005u, L"Access is denied."},
    {0x80070006u, L"The handle is invalid."},
    {0x8007000Du, L"The data is invalid."},
    {0x8007000Eu, L"Not enough memory resources are available to complete this operation."},
    {0x8007001Eu, L"The system cannot read from the specified device."},
    {0x80070026u, L"Reached the end of the file."},
    {0x80070032u, L"The request is not supported."},
    {0x80070057u, L"The parameter is incorrect."},
    {0x800700DFu, L"The file size exceeds the limit allowed and cannot be saved."},
    {0x80070216u, L"Arithmetic result exceeded 32 bits."},
    {0x887A0001u,
     L"The application made a call that is invalid. Either the parameters of the call or the state "
     L"of some object was incorrect."},
    {0x887A0002u,
     L"The object was not found. If calling IDXGIFactory::EnumAdaptes, there is no adapter with the "
     L"specified ordinal."},
    {0x887A0004u, L"The specified device interface or feature level is not supported on this system."},
    {0x887A0005u, L"The GPU device instance has been suspended. Use GetDeviceRemovedReason to determine the "
                  L"appropriate action."},
    {0x887A0006u,
     L"The GPU will not respond to more commands, most likely because of an invalid command passed by "
     L"the calling application."},
    {0x887A0007u,
     L"The GPU will not respond to more commands, most likely because some other application submitted "
     L"invalid commands."},
    {0x887A000Au,
     L"The GPU was busy at the moment when the call was made, and the call was neither executed nor "
     L"scheduled."},
    {0x887A0020u, L"An internal issue prevented the driver from carrying out the specified operation."},
    {0x887E0003u, L"The application's device is not compatible with the cached pipeline state."},
};

} // namespace

std::wstring ResultMessageText(HRESULT hr)
{
    const uint32_t code = static_cast<uint32_t>(hr);
    for (const SystemMessage& message : kSystemMessages)
    {
        if (message.code == code)
        {
            return message.text;
        }
    }
    // Both formats fit with room to spare: the longest results are 22 characters for the dispatch
    // text and 24 for the unknown one.
    wchar_t buffer[64];
    // The range starts one above the base that is subtracted, so numbering begins at 1: 0x80040201
    // gives #1 and 0x8004FFFF gives #65023, while 0x80040200 itself takes the other branch.
    if (code >= 0x80040201u && code <= 0x8004FFFFu)
    {
        std::swprintf(buffer, 64, L"IDispatch error #%d", static_cast<int>(code - 0x80040200u));
    }
    else
    {
        std::swprintf(buffer, 64, L"Unknown error 0x%0lX", static_cast<unsigned long>(code));
    }
    return buffer;
}

void ThrowIfFailed(HRESULT hr)
{
    // The sign bit of an HRESULT marks failure, so non-zero successes such as S_FALSE (1) pass as
    // well as S_OK.
    if (hr >= 0)
    {
        return;
    }
    const std::wstring text = ResultMessageText(hr);
    // Only the debugger line gets a line break; the exception carries the bare text, narrowed
    // because std::runtime_error takes no wide strings.
    OutputDebugStringW((text + L"\n").c_str());
    throw std::runtime_error(NarrowFromWide(text));
}
