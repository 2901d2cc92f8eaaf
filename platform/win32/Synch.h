#pragma once

#include "platform/win32/WinTypes.h"

// Win32 events and waits on the standard library. An event handle is an opaque key into a
// process-wide table, so a stale or foreign handle is refused instead of dereferenced.

using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000L;
constexpr DWORD WAIT_ABANDONED = 0x00000080L;
constexpr DWORD WAIT_IO_COMPLETION = 0x000000C0L;
constexpr DWORD WAIT_TIMEOUT = 0x00000102L;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD INFINITE = 0xFFFFFFFFu;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, const char* name);
#define CreateEvent CreateEventW

BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
BOOL CloseHandle(HANDLE handle);
