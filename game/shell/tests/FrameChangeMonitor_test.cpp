// Whether a due frame is drawn: the first one always, then only after a change of what the
// screen shows, during the settling time after it, or while something wants every frame.
#include "game/shell/FrameChangeMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
FrameSignature Still()
{
    FrameSignature signature;
    signature.messages = 7;
    signature.gameTicks = 100;
    signature.hasCamera = true;
    signature.camera[0] = 1.0f;
    signature.gui = 0x1234;
    signature.cursorKind = 2;
    signature.mouseX = 300;
    signature.mouseY = 200;
    return signature;
}

// Draws frames every 0.04 s from time start on while nothing changes, and answers which of
// them were drawn.
std::vector<bool> StillFrames(FrameChangeMonitor& monitor, const FrameSignature& signature,
                              float start, int count)
{
    std::vector<bool> drawn;
    for (int i = 0; i < count; ++i)
        drawn.push_back(monitor.NeedsFrame(signature, start + 0.04f * static_cast<float>(i)));
    return drawn;
}
} // namespace

TEST(FrameChangeMonitor, AStillScreenIsDrawnUntilItHasSettledThenNoMore)
{
    FrameChangeMonitor monitor;
    const FrameSignature still = Still();
    EXPECT_TRUE(monitor.NeedsFrame(still, 10.0f)); // the first frame
    EXPECT_TRUE(monitor.NeedsFrame(still, 10.5f)); // still settling
    EXPECT_TRUE(monitor.NeedsFrame(still, 10.96f));
    EXPECT_FALSE(monitor.NeedsFrame(still, 11.0f)); // a second without change
    EXPECT_FALSE(monitor.NeedsFrame(still, 60.0f));
    EXPECT_EQ(monitor.GetDrawnFrames(), 3u);
    EXPECT_EQ(monitor.GetSkippedFrames(), 2u);
}

TEST(FrameChangeMonitor, EachKindOfChangeDrawsAgainAndStartsANewSettlingTime)
{
    const std::vector<std::pair<const char*, std::function<void(FrameSignature&)>>> changes = {
        {"an input event or window message", [](FrameSignature& s) { ++s.messages; }},
        {"a game tick", [](FrameSignature& s) { ++s.gameTicks; }},
        {"the camera turned", [](FrameSignature& s) { s.camera[1] = 0.01f; }},
        {"the camera moved", [](FrameSignature& s) { s.camera[11] += 0.5f; }},
        {"the camera's frustum", [](FrameSignature& s) { s.camera[17] = 2000.0f; }},
        {"the camera went away", [](FrameSignature& s) { s.hasCamera = false; }},
        {"the GUI's content", [](FrameSignature& s) { s.gui ^= 1; }},
        {"the cursor's shape", [](FrameSignature& s) { s.cursorKind = 3; }},
        {"the mouse position", [](FrameSignature& s) { ++s.mouseY; }},
        {"the terrain being reshaped", [](FrameSignature& s) { s.terrainBusy = true; }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        FrameChangeMonitor monitor;
        FrameSignature signature = Still();
        StillFrames(monitor, signature, 0.0f, 40); // settled
        ASSERT_FALSE(monitor.NeedsFrame(signature, 2.0f));
        change(signature);
        EXPECT_TRUE(monitor.NeedsFrame(signature, 2.04f));
        // Unchanged from then on: drawn for the settling second, then skipped.
        const std::vector<bool> after = StillFrames(monitor, signature, 2.08f, 30);
        EXPECT_TRUE(after[0]);
        EXPECT_TRUE(after[23]); // 0.96 s after the change
        EXPECT_FALSE(after[25]); // 1.04 s after
        EXPECT_FALSE(after[29]);
    }
}

TEST(FrameChangeMonitor, WhatWantsEveryFrameIsNeverSkippedAndInvalidateDrawsOnce)
{
    FrameChangeMonitor monitor;
    FrameSignature signature = Still();
    signature.every = true;
    const std::vector<bool> drawn = StillFrames(monitor, signature, 0.0f, 100);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 100);

    signature.every = false;
    StillFrames(monitor, signature, 4.0f, 40);
    ASSERT_FALSE(monitor.NeedsFrame(signature, 6.0f));
    monitor.Invalidate(); // a reset device lost its picture
    EXPECT_TRUE(monitor.NeedsFrame(signature, 6.04f));
    // A clock that went back (a restarted application clock) starts a new settling time.
    StillFrames(monitor, signature, 6.08f, 40);
    ASSERT_FALSE(monitor.NeedsFrame(signature, 9.0f));
    EXPECT_TRUE(monitor.NeedsFrame(signature, 0.0f));
    EXPECT_TRUE(monitor.NeedsFrame(signature, 0.5f));
    EXPECT_FALSE(monitor.NeedsFrame(signature, 1.5f));
}

TEST(FrameChangeMonitor, HashesTellBytesApart)
{
    const uint32_t a = 1, b = 2;
    EXPECT_NE(HashValue(kHashSeed, a), HashValue(kHashSeed, b));
    EXPECT_EQ(HashValue(kHashSeed, a), HashValue(kHashSeed, a));
    // Order matters: the same bytes in another order make another hash.
    EXPECT_NE(HashValue(HashValue(kHashSeed, a), b), HashValue(HashValue(kHashSeed, b), a));
}
