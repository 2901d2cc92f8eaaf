/*
 * Checks a handful of Win32 calls that run here on Linux facilities: text conversion, the message
 * box, debug output, COM initialisation and thread naming. The output tests capture stderr and
 * compare it byte for byte. COM initialisation and the thread name belong to one thread, so those
 * tests run in a fresh std::thread and leave the test runner's own thread alone.
 */
#include "platform/win32/Com.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace
{
TEST(Win32WideText, RoundTripsAndReplacesBrokenInput)
{
    // The last character lies above U+FFFF, so one 32-bit wchar_t has to become four UTF-8 bytes
    // and come back as one.
    const std::wstring text = L"Skyvale \u00e9\u4e2d\U0001F600";
    EXPECT_EQ(NarrowFromWide(text), "Skyvale \xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
    EXPECT_EQ(WideFromNarrow(NarrowFromWide(text)), text);

    struct Case
    {
        std::string narrow;
        std::wstring wide;
    };
    // The sequence that is cut short gives one U+FFFD, while the overlong and surrogate forms give
    // one for each byte. The first literal is split because a hex escape would take the b as
    // another digit.
    const Case broken[] = {
        {"a\xff"
         "b",
         L"a\uFFFDb"},
        {"\xc3", L"\uFFFD"},                     // cut short
        {"\xc0\xaf", L"\uFFFD\uFFFD"},           // overlong slash
        {"\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD"}, // surrogate
    };
    for (const Case& c : broken)
        EXPECT_EQ(WideFromNarrow(c.narrow), c.wide);
    EXPECT_EQ(NarrowFromWide(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd");
}

TEST(Win32MessageBox, WithoutScreenTheTextGoesToStderr)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::testing::internal::CaptureStderr();
    const int result = MessageBoxW(0, L"Could not create the render window.", L"Error", MB_OK | MB_ICONERROR);
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(output, "Error: Could not create the render window.\n");
}

TEST(Win32DebugOutput, WritesToStderrAsGiven)
{
    ::testing::internal::CaptureStderr();
    OutputDebugStringW(L"live object \u00e9\n");
    // Null must write nothing, so the two other texts end up side by side.
    OutputDebugStringA(nullptr);
    OutputDebugStringA("second");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "live object \xc3\xa9\nsecond");
}

TEST(Win32Com, FirstInitialisationPerThreadIsOkAfterThatFalse)
{
    std::thread(
        []
        {
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
            // The call that returned S_FALSE counts too, so two initialisations need two of these
            // before the next one can return S_OK again.
            CoUninitialize();
            CoUninitialize();
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
            CoUninitialize();
        })
        .join();
}

TEST(Win32Thread, NamesTheCallingThreadWithinLinuxLimits)
{
    std::thread(
        []
        {
            char name[32] = {};
            EXPECT_EQ(SetThreadDescription(GetCurrentThread(), L"Direct Queue"), S_OK);
            // Linux keeps at most 15 bytes of a thread name plus the terminator; the 12 bytes here
            // fit whole.
            pthread_getname_np(pthread_self(), name, sizeof(name));
            EXPECT_STREQ(name, "Direct Queue");

            // 14 ASCII bytes and then a two-byte character: the cut falls before it, not inside it.
            EXPECT_EQ(SetThreadDescription(GetCurrentThread(), L"Copy Queue Wor\u00e9ker"), S_OK);
            pthread_getname_np(pthread_self(), name, sizeof(name));
            EXPECT_STREQ(name, "Copy Queue Wor");

            EXPECT_EQ(SetThreadDescription(nullptr, L"x"), E_INVALIDARG);
            EXPECT_EQ(SetThreadDescription(GetCurrentThread(), nullptr), E_INVALIDARG);
        })
        .join();
}
} // namespace
