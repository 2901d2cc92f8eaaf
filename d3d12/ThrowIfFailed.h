#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

// The platform's message text for a result code: the system text for the codes the framework
// meets, "IDispatch error #n" for dispatch codes and "Unknown error 0x..." for the rest.
std::wstring ResultMessageText(HRESULT hr);

// Failed Direct3D and DXGI results end the operation: the message text goes to the debugger
// output and travels on as a standard exception.
void ThrowIfFailed(HRESULT hr);
