/*
 * Checks how a window description is built from application options plus names given by the
 * caller. A table of cases goes through MakeWindowDescription one row at a time, and the results
 * are compared field by field, with the full-screen option expected back inverted as the windowed
 * flag.
 */
#include "app/WindowDescription.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(MakeWindowDescriptionTest, TakesSizeAndModeFromTheOptionsAndNamesFromTheCaller)
{
    struct Case
    {
        const char* what;
        int32_t width;
        int32_t height;
        bool fullScreen;
        std::string title;
        std::string windowClassName;
        std::wstring wideTitle;
        std::wstring wideWindowClassName;
    };
    // The last row needs a real UTF-8 conversion: the two bytes C3 AA must become the single wide
    // character U+00EA. Its empty class name must stay empty in both forms.
    const Case cases[] = {
        {"windowed", 800, 600, false, "Skyvale", "MyTestWindowsClass", L"Skyvale", L"MyTestWindowsClass"},
        {"full screen", 1920, 1080, true, "Demo", "Cls", L"Demo", L"Cls"},
        {"names beyond ASCII", 64, 48, false, "Fen\xC3\xAAtre", "", L"Fen\u00EAtre", L""},
    };
    // A made-up handle value is enough, as the test only compares it.
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ApplicationOptions options;
        options.Width = c.width;
        options.Height = c.height;
        options.FullScreen = c.fullScreen;
        options.MusicVolume = 0.25f;

        const WindowDescription description =
            MakeWindowDescription(module, options, c.title, c.windowClassName);
        EXPECT_EQ(description.moduleInstance, module);
        EXPECT_EQ(description.title, c.title);
        EXPECT_EQ(description.wideTitle, c.wideTitle);
        EXPECT_EQ(description.windowClassName, c.windowClassName);
        EXPECT_EQ(description.wideWindowClassName, c.wideWindowClassName);
        EXPECT_EQ(description.width, c.width);
        EXPECT_EQ(description.height, c.height);
        EXPECT_EQ(description.windowed, !c.fullScreen);
        // The options travel unchanged.
        EXPECT_EQ(description.options.Width, c.width);
        EXPECT_EQ(description.options.FullScreen, c.fullScreen);
        EXPECT_EQ(description.options.MusicVolume, 0.25f);
    }
}

} // namespace
