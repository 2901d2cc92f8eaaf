/*
 * Sends MCI command strings through the narrow and wide entry points and checks result codes,
 * device modes and what is printed when no sound output can be opened. The suite sets an audio
 * driver name that does not exist, writes small wave files to a temporary folder and records the
 * outcome of the very first open in static fields. The tests then open, play, stop and close by
 * file name or alias. Open devices outlive a single test, so each one ends with "close all".
 */
#include "platform/mci/MciSendString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class Mci : public ::testing::Test
{
protected:
    // The driver name has to be set before the first open, since that open chooses the output. It
    // is done once for the suite because the message about missing sound belongs to that first
    // open.
    static void SetUpTestSuite()
    {
        // An audio driver that cannot open stands for a machine without sound: playback must fall back
        // to the silent device instead of failing.
        setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
        // The process id keeps the folders of test programs running at the same time apart.
        s_folder = fs::temp_directory_path() / ("skyvale_mci_" + std::to_string(::getpid()));
        fs::create_directories(s_folder / "with space");
        WriteWave(s_folder / "tone.wav", 2.0);
        WriteWave(s_folder / "with space" / "tone.wav", 2.0);
        std::ofstream(s_folder / "garbage.mp3") << "this is no audio file";

        // The first device opens the audio output, which falls back to the silent device here.
        testing::internal::CaptureStderr();
        // Result and captured stderr are kept for the test that checks them, so it does not depend
        // on the order in which the tests run. The device is closed again to leave the file free
        // for them.
        s_firstOpen = mciSendStringA(("open " + (s_folder / "tone.wav").string() + " alias first").c_str(),
                                     nullptr, 0, 0);
        s_firstOpenErrors = testing::internal::GetCapturedStderr();
        mciSendStringA("close first", nullptr, 0, 0);
    }

    static void TearDownTestSuite()
    {
        // The error_code overload does not throw, so a failed cleanup does not disturb the
        // results.
        std::error_code ec;
        fs::remove_all(s_folder, ec);
    }

    // A device left open would make the next open of the same file answer MCIERR_DEVICE_OPEN.
    void TearDown() override { mciSendStringA("close all", nullptr, 0, 0); }

    // A mono 8-bit PCM wave of silence.
    static void WriteWave(const fs::path& path, double seconds)
    {
        const uint32_t rate = 8000;
        // One byte per sample: 2.0 seconds at 8000 Hz give 16000 samples, which is also the size
        // of the data in bytes.
        const auto samples = static_cast<uint32_t>(rate * seconds);
        std::ofstream out(path, std::ios::binary);
        // Both helpers write the bytes as they lie in memory; the format is little-endian, so this
        // relies on a little-endian host.
        auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk
        // and 8 for the data header make 36, so 16000 samples give 16036.
        u32(36 + samples);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        // Sample rate, then bytes per second; they are equal because a mono 8-bit frame is one
        // byte.
        u32(rate);
        u32(rate);
        u16(1);
        u16(8);
        out.write("data", 4);
        u32(samples);
        // 8-bit PCM is unsigned, so silence is the midpoint 0x80 and not 0.
        out << std::string(samples, static_cast<char>(0x80));
    }

    // Turns a failed status command into "error" and its number, so a comparison with an expected
    // mode prints the code.
    static std::string Mode(const std::string& device)
    {
        char answer[32] = {};
        const MCIERROR result =
            mciSendStringA(("status " + device + " mode").c_str(), answer, sizeof(answer), 0);
        return result == 0 ? answer : "error " + std::to_string(result);
    }

    static inline fs::path s_folder;
    static inline MCIERROR s_firstOpen = 0;
    static inline std::string s_firstOpenErrors;
};

TEST_F(Mci, WithoutASoundDeviceOneLineSaysTheMusicIsOffAndWhy)
{
    EXPECT_EQ(s_firstOpen, 0u) << "the silent device still opens";
    const std::string prefix = "Music is off: no sound output device (";
    EXPECT_EQ(s_firstOpenErrors.compare(0, prefix.size(), prefix), 0) << s_firstOpenErrors;
    EXPECT_NE(s_firstOpenErrors.find("no_such_audio_driver"), std::string::npos)
        << "SDL's reason names the driver";
    EXPECT_EQ(std::count(s_firstOpenErrors.begin(), s_firstOpenErrors.end(), '\n'), 1) << s_firstOpenErrors;
}

TEST_F(Mci, TheEngineCommandsPlayTheTrackOnce)
{
    // Without an alias the file name itself names the device in later commands. It is sent
    // unquoted, which works only while the path has no spaces.
    const std::string file = (s_folder / "tone.wav").string();
    ASSERT_EQ(mciSendStringA(("open " + file + " type mpegvideo").c_str(), nullptr, 0, 0), 0u);
    EXPECT_EQ(Mode(file), "stopped");
    ASSERT_EQ(mciSendStringA(("play " + file).c_str(), nullptr, 0, 0), 0u);
    EXPECT_EQ(Mode(file), "playing");
    // The same name cannot be opened twice, and the refusal must not replace the device, which the
    // stop command still finds.
    EXPECT_EQ(mciSendStringA(("open " + file + " type mpegvideo").c_str(), nullptr, 0, 0),
              MCIERR_DEVICE_OPEN);
    EXPECT_EQ(mciSendStringA(("stop " + file).c_str(), nullptr, 0, 0), 0u);
    EXPECT_EQ(Mode(file), "stopped");
}

TEST_F(Mci, WideCommandsAliasesAndQuotedNames)
{
    // The folder name contains a space, so the path has to be quoted in the command. Keywords and
    // alias are written in mixed case to show that case does not matter.
    const std::wstring file = (s_folder / "with space" / "tone.wav").wstring();
    ASSERT_EQ(mciSendStringW((L"OPEN \"" + file + L"\" Type MpegVideo Alias Music").c_str(), nullptr, 0, 0),
              0u);
    EXPECT_EQ(mciSendStringW(L"play music", nullptr, 0, 0), 0u);
    wchar_t answer[16] = {};
    EXPECT_EQ(mciSendStringW(L"status MUSIC mode", answer, 16, 0), 0u);
    EXPECT_STREQ(answer, L"playing");
    // "playing" needs 8 characters with its terminator, and the size is counted in characters, so
    // 4 are too few.
    wchar_t tiny[4] = {};
    EXPECT_EQ(mciSendStringW(L"status music mode", tiny, 4, 0), MCIERR_PARAM_OVERFLOW);
    EXPECT_EQ(mciSendStringW(L"close music", nullptr, 0, 0), 0u);
    // Play takes an unknown name for a file to open, so the closed alias gives a file error and
    // not MCIERR_INVALID_DEVICE_NAME as stop and close do.
    EXPECT_EQ(mciSendStringW(L"play music", nullptr, 0, 0), MCIERR_FILE_NOT_FOUND)
        << "closed, and no such file";
}

TEST_F(Mci, MissingOrBrokenFilesAndBadCommandsAreReportedNotFatal)
{
    struct Case
    {
        std::string command;
        MCIERROR expected;
    };
    // Unreadable content and a folder count as files not found. Missing words and unknown words
    // have codes of their own, and an unterminated quote still yields a name, which then fails as
    // a file.
    const Case cases[] = {
        {"open data/sound/Drovane_missing.mp3 type mpegvideo", MCIERR_FILE_NOT_FOUND},
        {"play data/sound/Drovane_missing.mp3", MCIERR_FILE_NOT_FOUND},
        {"open " + (s_folder / "garbage.mp3").string() + " type mpegvideo", MCIERR_FILE_NOT_FOUND},
        {"open " + s_folder.string() + " type mpegvideo", MCIERR_FILE_NOT_FOUND},
        {"open", MCIERR_MISSING_PARAMETER},
        {"open x alias", MCIERR_MISSING_PARAMETER},
        {"open x bogus", MCIERR_UNRECOGNIZED_COMMAND},
        {"play", MCIERR_MISSING_PARAMETER},
        {"stop nothing", MCIERR_INVALID_DEVICE_NAME},
        {"close nothing", MCIERR_INVALID_DEVICE_NAME},
        {"status nothing mode", MCIERR_INVALID_DEVICE_NAME},
        {"rewind everything", MCIERR_UNRECOGNIZED_COMMAND},
        {"", MCIERR_UNRECOGNIZED_COMMAND},
        {"open \"unterminated", MCIERR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mciSendStringA(c.command.c_str(), nullptr, 0, 0), c.expected) << c.command;
    EXPECT_EQ(mciSendStringA(nullptr, nullptr, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);
}
} // namespace
