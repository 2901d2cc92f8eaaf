/*
 * Checks the demo's music file with the frame walk: first that the intact file has the expected
 * format and a suitable length, then that damaged copies in memory are rejected. The file on disk
 * is only read.
 */
#include "AssetFiles.h"
#include "Mp3Frames.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::uint8_t> Music()
{
    return assets::ReadBytes(assets::RunDir() / "data" / "sound" / "Drovane.mp3");
}

TEST(MusicFile, IsAnUnbrokenChainOfLayerThreeFramesLongerThanTheDemo)
{
    const assets::Mp3Summary summary = assets::ReadMp3Frames(Music());
    ASSERT_EQ(summary.error, "");
    EXPECT_EQ(summary.mpegVersion, 1);
    EXPECT_EQ(summary.layer, 3);
    EXPECT_EQ(summary.sampleRate, 44100);
    EXPECT_GE(summary.firstBitrateKbps, 64);
    EXPECT_LE(summary.firstBitrateKbps, 128);
    // The demo closes itself after 34 seconds; the music must not stop before.
    EXPECT_GE(summary.Seconds(), 34.0);
    EXPECT_LE(summary.Seconds(), 60.0);
}

TEST(MusicFile, FrameWalkRejectsDamage)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case
    {
        const char* damage;
        void (*apply)(Bytes&);
    };
    const Case cases[] = {
        {"cut inside the last frame", [](Bytes& b) { b.resize(b.size() - 100); }},
        {"a byte inserted in the middle", [](Bytes& b) { b.insert(b.begin() + b.size() / 2, 0); }},
        {"no data", [](Bytes& b) { b.clear(); }},
    };
    // Each case damages its own fresh copy. An inserted byte shifts the later headers away from
    // where the computed frame lengths lead, while empty data fails for having no audio frames.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        Bytes bytes = Music();
        c.apply(bytes);
        EXPECT_NE(assets::ReadMp3Frames(bytes).error, "");
    }
}
} // namespace
