#include "platform/win32/Com.h"

namespace
{
thread_local int t_initCount = 0;
}

HRESULT CoInitializeEx(LPVOID, DWORD)
{
    // Win32 answers S_FALSE to every call after the first on a thread.
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_initCount > 0)
        --t_initCount;
}
