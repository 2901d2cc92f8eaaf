/*
 * Identifies and names the calling thread through Linux calls, using a constant pseudo handle that
 * is compared and not dereferenced.
 */
#include "platform/win32/Thread.h"

#include "platform/win32/WideText.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace
{
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
constexpr size_t kMaxNameBytes = 15;
} // namespace

HANDLE GetCurrentThread()
{
    return kCurrentThread;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}

HRESULT SetThreadDescription(HANDLE thread, PCWSTR description)
{
    if (thread != kCurrentThread || !description)
        return E_INVALIDARG;
    std::string name = NarrowFromWide(description);
    if (name.size() > kMaxNameBytes)
    {
        // Cut on a character boundary so the name stays valid UTF-8.
        size_t cut = kMaxNameBytes;
        // name[cut] is the first byte dropped; while it is a continuation byte, its character
        // would be split. With 14 ASCII bytes and a two-byte character, cut moves from 15 to 14.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return pthread_setname_np(pthread_self(), name.c_str()) == 0 ? S_OK : E_FAIL;
}
