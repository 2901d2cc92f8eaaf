#pragma once

#include "platform/win32/Window.h"

// The system cursors by their Win32 resource numbers; LoadCursorW(nullptr, name) gives their handles.
inline const LPCWSTR IDC_IBEAM = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32513));
inline const LPCWSTR IDC_WAIT = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32514));
inline const LPCWSTR IDC_CROSS = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32515));
inline const LPCWSTR IDC_SIZENWSE = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32642));
inline const LPCWSTR IDC_SIZENESW = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32643));
inline const LPCWSTR IDC_SIZEWE = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32644));
inline const LPCWSTR IDC_SIZENS = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32645));
inline const LPCWSTR IDC_SIZEALL = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32646));
inline const LPCWSTR IDC_NO = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32648));
inline const LPCWSTR IDC_HAND = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32649));

// The handle of a system cursor (IDC_ARROW and the names above); null for any other name. Handles stay
// valid for the whole process, as shared cursors do in Win32.
HCURSOR LoadSystemCursor(LPCWSTR name);
// Makes the cursor the one shown over the program's windows and returns the previous one. A null cursor
// hides it. On a display without a screen only the record changes.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
