/*
 * Loads a numbered sequence of textures and checks which frame is shown at a given time. The
 * fixture writes tiny files into the cast folder and has the graphic data scan it again, since a
 * load finds only what the last scan saw. Time comes in directly or through the AI's tick count,
 * which one test changes and puts back.
 */
#include "game/environment/CausticsFlipBookImpl.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/main/NiTexture.h"
#include "game/ai/AISystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
class CausticsFlipBookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        envtest::UseWorldStore();
        envtest::ClearLogs();
    }
    void TearDown() override
    {
        // The scan after the removal keeps later tests from finding names whose files are gone.
        std::filesystem::remove_all(envtest::WorkFolder() + "/cast/environment");
        GRAPHICDATA().Initialize();
    }

    // Frames caust00 ... of the group "environment", leaving out `missing`.
    static void WriteFrames(int32_t count, int32_t missing = -1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (i == missing)
                continue;
            // Numbers are padded to two digits: 5 gives caust05, 12 gives caust12.
            const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
            envtest::WriteFile("cast/environment/caust" + number + ".dds", "x");
        }
        GRAPHICDATA().Initialize();
    }
};
} // namespace

TEST_F(CausticsFlipBookTest, LoadsNumberedFramesAndStopsAtAMissingOne)
{
    WriteFrames(8, 5);
    CausticsFlipBookImpl book;
    EXPECT_FALSE(book.Load(8, 2.0f));
    // Frames 0 to 4 are kept; 6 and 7 exist but come after the gap.
    EXPECT_EQ(book.GetFrameCount(), 5u);
    EXPECT_EQ(book.GetLoopsPerSecond(), 2.0f);
    EXPECT_NE(envtest::LogText("error.log").find("Failed to load texture caust05."),
              std::string::npos)
        << envtest::LogText("error.log");

    WriteFrames(8);
    EXPECT_TRUE(book.Load(8, 1.0f));
    // A second load replaces the five frames of the first, so the count is 8 and not 13.
    EXPECT_EQ(book.GetFrameCount(), 8u);
    EXPECT_EQ(book.GetCurrentFrameIndex(), 0);
    book.ReleaseFrames();
    EXPECT_EQ(book.GetFrameCount(), 0u);
}

TEST_F(CausticsFlipBookTest, TheFrameFollowsGameTime)
{
    WriteFrames(16);
    CausticsFlipBookImpl book;
    ASSERT_TRUE(book.Load(16, 1.0f));
    // 16 frames, one loop a second: a new frame every 1/16 s, frame 0 again each second.
    struct Step
    {
        float time;
        bool changed;
        int32_t frame;
    };
    // The frame is the fraction of the second times 16, rounded down: 0.99 gives 15.84, so 15.
    // Each flag compares with the row before, so the order of the rows matters.
    const Step steps[] = {{0.0f, false, 0},  {0.03f, false, 0}, {0.0625f, true, 1},
                          {0.0625f, false, 1}, {0.5f, true, 8}, {0.99f, true, 15},
                          {1.0f, true, 0},   {2.25f, true, 4},  {-1.0f, true, 0}};
    for (const Step& s : steps)
    {
        EXPECT_EQ(book.UpdateFrame(s.time), s.changed) << s.time;
        EXPECT_EQ(book.GetCurrentFrameIndex(), s.frame) << s.time;
    }

    // Through the AI's clock: 40 ticks of 0.05 s are 2 s, so frame 0; 45 ticks 2.25 s, frame 4.
    AISystemImpl& ai = AISYSTEM();
    const float seconds = ai.GetSecondsPerTick();
    const int64_t ticks = ai.GetTickCount();
    ai.SetSecondsPerTick(0.05f);
    ai.SetTickCount(45);
    // The table ended on frame 0, so the first call reports a change; the second sees the same
    // tick and does not.
    EXPECT_TRUE(book.UpdateFrame());
    EXPECT_EQ(book.GetCurrentFrameIndex(), 4);
    EXPECT_FALSE(book.UpdateFrame());
    ai.SetSecondsPerTick(seconds);
    ai.SetTickCount(ticks);
}

TEST_F(CausticsFlipBookTest, WithoutFramesNothingChanges)
{
    CausticsFlipBookImpl book;
    EXPECT_FALSE(book.UpdateFrame(0.7f));
    EXPECT_FALSE(book.GetCurrentFrame());
    // Loading zero frames counts as success, and the index then stays 0 at any time.
    EXPECT_TRUE(book.Load(0, 1.0f));
    EXPECT_FALSE(book.UpdateFrame(12.3f));
    EXPECT_EQ(book.GetCurrentFrameIndex(), 0);
}
