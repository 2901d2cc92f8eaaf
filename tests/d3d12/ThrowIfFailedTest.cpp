/*
 * Checks that success codes pass through ThrowIfFailed and that failure codes become exceptions
 * with the expected text.
 */
#include "d3d12/ThrowIfFailed.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

TEST(ThrowIfFailed, SuccessCodesPass)
{
    EXPECT_NO_THROW(ThrowIfFailed(S_OK));
    EXPECT_NO_THROW(ThrowIfFailed(S_FALSE));
    // The largest code without the sign bit, which is what marks an HRESULT as a failure.
    EXPECT_NO_THROW(ThrowIfFailed(0x7FFFFFFF));
}

TEST(ThrowIfFailed, FailuresCarryTheMessageText)
{
    struct Case
    {
        uint32_t code;
        const char* text;
    };
    // The IDispatch number is the distance from 0x80040200: 0x8004FFFF gives 0xFDFF = 65023. A
    // distance of 0 and codes above 0x8004FFFF fall back to the unknown text.
    const Case cases[] = {
        {0x80070057u, "The parameter is incorrect."},
        {0x80004001u, "Not implemented"},
        {0x887A0002u,
         "The object was not found. If calling IDXGIFactory::EnumAdaptes, there is no adapter with the "
         "specified ordinal."},
        {0x80040201u, "IDispatch error #1"},
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x80040200u, "Unknown error 0x80040200"},
        {0x80050000u, "Unknown error 0x80050000"},
        {0xDEADBEEFu, "Unknown error 0xDEADBEEF"},
    };
    for (const Case& c : cases)
    {
        try
        {
            ThrowIfFailed(static_cast<HRESULT>(c.code));
            ADD_FAILURE() << std::hex << c.code << " passed";
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ(std::string(error.what()), c.text) << std::hex << c.code;
        }
    }
}

} // namespace
