#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>

// The window procedure of the program's window class: every message of a window in the registry
// becomes an EvtData_OS_Message; input is first offered to the engine logic's views; then the
// message is handled by its entry in the dispatch table. Windows no longer in the registry get the
// default handling, which validates them on paint and so stops their frames.
LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How input reaches the logic's views: the engine installs a function that offers the message to
// its views, most recently attached first, and answers nonzero when one consumed it. The
// application shell sits below the engine and knows it only through this function.
using ViewMessageOffer = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;
void SetViewMessageOffer(ViewMessageOffer offer);
