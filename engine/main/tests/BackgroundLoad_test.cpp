/*
 * Exercises background loading in NifStream: start, poll, pause, resume, cancel, finish and
 * destruction. Small files are built in memory, and one object in them can hold the loader thread
 * at a shared gate, so the test thread can examine a load at a known point. Tests that need this
 * arm the gate, start the load, wait until the gate is reached, act, then open it and wait for the
 * result.
 */
#include "StreamTestSupport.h"

#include "engine/system/MemoryStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace niftest;

namespace
{
constexpr uint32_t kNone = 0xFFFFFFFFu;

class BackgroundLoadTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureTestClasses(); }
    // Leaves the gate open for the next test, even when a fatal assertion ended the body early.
    void TearDown() override { TheGate().Open(); }
};

// n objects: props, except that object iGate is a gate object; all of them top-level.
std::vector<uint8_t> GateFile(uint32_t uiCount, uint32_t uiGate)
{
    // Class index per object: 0 is the prop, 1 the gate object, so GateFile(4, 2) gives 0, 0, 1,
    // 0. uiGate must be below uiCount, because it indexes the list directly.
    std::vector<uint16_t> kIndices(uiCount, 0);
    kIndices[uiGate] = 1;
    Bytes k;
    k.Header(NifStream::kCurrentVersion, {"NifTestProp", "NifTestGateObject"}, kIndices);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // The gate object adds no bytes of its own. Prop i stores i as its value, so a test can
        // tell which object it got back.
        if (i != uiGate)
            k.Str("p" + std::to_string(i)).U32(0).U32(kNone).I32(static_cast<int32_t>(i));
    }
    k.U32(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
        k.U32(i);
    return k.m_k;
}

std::unique_ptr<BinaryStream> Owned(const std::vector<uint8_t>& kBytes)
{
    // The growing kind owns its copy of the bytes.
    auto spStream = std::make_unique<MemoryStream>();
    spStream->Write(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
    return spStream;
}

// Polls until the state is reached (up to 10 s).
bool PollUntil(NifStream& kStream, uint32_t uiState)
{
    // The steady clock keeps the limit right when the system time is changed.
    const auto kEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < kEnd)
    {
        if (kStream.BackgroundLoadPoll() == uiState)
            return true;
        // The state is sampled about once a millisecond, so wait here only for states that last,
        // such as kPaused or kIdle.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Blocks its first read until released, so that the header is not read yet.
class HeldStream : public MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    uint32_t Read(void* pvBuffer, uint32_t uiBytes) override
    {
        {
            std::unique_lock<std::mutex> kLock(m_kMutex);
            // The predicate covers a Release that comes before the first read, and wakeups without
            // a release.
            m_kChanged.wait(kLock, [this] { return m_bReleased; });
        }
        return MemoryStream::Read(pvBuffer, uiBytes);
    }
    void Release()
    {
        std::lock_guard<std::mutex> kLock(m_kMutex);
        // Set under the mutex, so a reader between its check and its sleep cannot miss the
        // notification.
        m_bReleased = true;
        m_kChanged.notify_all();
    }

private:
    std::mutex m_kMutex;
    std::condition_variable m_kChanged;
    bool m_bReleased = false;
};
} // namespace

TEST_F(BackgroundLoadTest, LoadsOnItsOwnThreadAndReportsProgress)
{
    const std::vector<uint8_t> kFile = GateFile(4, 2);
    auto spHeld = std::make_unique<HeldStream>();
    spHeld->Write(kFile.data(), static_cast<uint32_t>(kFile.size()));
    // Ownership moves into the load below; the plain pointer is kept to release the reader.
    HeldStream* pkHeld = spHeld.get();

    // The first flag holds the loader while it reads the gate object; the second, used by the
    // link-pass test, holds it while linking.
    TheGate().Arm(true, false);
    NifStream kStream;
    ASSERT_TRUE(kStream.BackgroundLoad(std::move(spHeld)));
    EXPECT_FALSE(kStream.BackgroundLoad(Owned(kFile))); // one load at a time

    float fLoad = -1.0f;
    float fLink = -1.0f;
    // With the header unread there is no progress yet. The -1 start values show that the poll
    // wrote both results.
    EXPECT_EQ(kStream.BackgroundLoadPoll(&fLoad, &fLink), NifStream::kLoading);
    EXPECT_EQ(fLoad, 0.0f);
    EXPECT_EQ(fLink, 0.0f);

    pkHeld->Release();
    ASSERT_TRUE(TheGate().WaitReached());
    EXPECT_EQ(kStream.BackgroundLoadPoll(&fLoad, &fLink), NifStream::kLoading);
    // The loader stands in object 2 of 4, so 2 / 4 = 0.5 is loaded and linking has not begun.
    EXPECT_EQ(fLoad, 0.5f);
    EXPECT_EQ(fLink, 0.0f);

    TheGate().Open();
    EXPECT_TRUE(kStream.BackgroundLoadFinish());
    EXPECT_EQ(kStream.BackgroundLoadPoll(), NifStream::kIdle);
    EXPECT_EQ(kStream.GetObjectCount(), 4u);
    EXPECT_EQ(static_cast<NifTestProp*>(kStream.GetObjectAt(3))->m_iValue, 3);
}

TEST_F(BackgroundLoadTest, PauseThenCancelEndsTheLoad)
{
    TheGate().Arm(true, false);
    NifStream kStream;
    ASSERT_TRUE(kStream.BackgroundLoad(Owned(GateFile(5, 1))));
    ASSERT_TRUE(TheGate().WaitReached());
    // The loader is held inside object 1 and cannot take the pause yet, which makes kPausing a
    // stable state to check.
    kStream.BackgroundLoadPause();
    EXPECT_EQ(kStream.BackgroundLoadPoll(), NifStream::kPausing);
    kStream.BackgroundLoadCancel(); // a pause not yet taken: nothing changes
    EXPECT_EQ(kStream.BackgroundLoadPoll(), NifStream::kPausing);
    TheGate().Open();
    ASSERT_TRUE(PollUntil(kStream, NifStream::kPaused));
    float fLoad = 0.0f;
    kStream.BackgroundLoadPoll(&fLoad);
    EXPECT_EQ(fLoad, 0.4f); // paused before object 2 of 5

    kStream.BackgroundLoadCancel();
    ASSERT_TRUE(PollUntil(kStream, NifStream::kIdle));
    EXPECT_FALSE(kStream.BackgroundLoadFinish());
    EXPECT_EQ(kStream.GetObjectCount(), 0u);
}

TEST_F(BackgroundLoadTest, PauseResumeAndFinish)
{
    TheGate().Arm(true, false);
    NifStream kStream;
    ASSERT_TRUE(kStream.BackgroundLoad(Owned(GateFile(3, 0))));
    ASSERT_TRUE(TheGate().WaitReached());
    kStream.BackgroundLoadPause();
    TheGate().Open();
    ASSERT_TRUE(PollUntil(kStream, NifStream::kPaused));
    kStream.BackgroundLoadResume();
    // Only "not paused" can be checked: the loader may still be loading or already be done.
    EXPECT_NE(kStream.BackgroundLoadPoll(), NifStream::kPaused);
    kStream.BackgroundLoadPause();
    // Finishing a paused (or pausing) load resumes it and waits for its result.
    EXPECT_TRUE(kStream.BackgroundLoadFinish());
    EXPECT_EQ(kStream.GetLoadState(), NifStream::kIdle);
    EXPECT_EQ(kStream.GetObjectCount(), 3u);
    // While idle, the previous result comes back at once.
    EXPECT_TRUE(kStream.BackgroundLoadFinish());
}

TEST_F(BackgroundLoadTest, CancelDuringTheLinkPassActsAfterThePostLinkPass)
{
    TheGate().Arm(false, true);
    NifStream kStream;
    ASSERT_TRUE(kStream.BackgroundLoad(Owned(GateFile(4, 1))));
    ASSERT_TRUE(TheGate().WaitReached());
    kStream.BackgroundLoadCancel();
    EXPECT_EQ(kStream.BackgroundLoadPoll(), NifStream::kCancelling);
    // The gate must open before the finish, which waits for the loader held in it.
    TheGate().Open();
    EXPECT_FALSE(kStream.BackgroundLoadFinish());
    EXPECT_EQ(TheGate().PostLinks(), 1); // the post-link pass ran
    EXPECT_EQ(kStream.GetObjectCount(), 0u);
}

TEST_F(BackgroundLoadTest, PauseAndResumeRacingTheLoaderNeverStrandIt)
{
    // Many objects and pause/resume pairs at once: every load ends, every time.
    TheGate().Arm(false, false);
    const std::vector<uint8_t> kFile = GateFile(400, 399);
    for (int iRound = 0; iRound < 20; ++iRound)
    {
        NifStream kStream;
        ASSERT_TRUE(kStream.BackgroundLoad(Owned(kFile)));
        // Without sleeps in between, a pause may be seen before or after its resume. A lost wakeup
        // would show as a load that does not become idle.
        for (int i = 0; i < 200; ++i)
        {
            kStream.BackgroundLoadPause();
            kStream.BackgroundLoadResume();
            kStream.BackgroundLoadPoll();
        }
        const auto kStart = std::chrono::steady_clock::now();
        while (kStream.BackgroundLoadPoll() != NifStream::kIdle &&
               std::chrono::steady_clock::now() - kStart < std::chrono::seconds(10))
        {
            kStream.BackgroundLoadResume();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_EQ(kStream.BackgroundLoadPoll(), NifStream::kIdle) << iRound;
        EXPECT_TRUE(kStream.BackgroundLoadFinish());
        EXPECT_EQ(kStream.GetObjectCount(), 400u);
    }
}

TEST_F(BackgroundLoadTest, MissingFileAndDestructionWhilePaused)
{
    NifStream kMissing;
    // The start succeeds for a missing file; the failure shows in the result and the error code.
    ASSERT_TRUE(kMissing.BackgroundLoad(std::string("/nonexistent-tamber/none.nif")));
    EXPECT_FALSE(kMissing.BackgroundLoadFinish());
    EXPECT_EQ(kMissing.GetLastError(), 1u);

    // Taken before the load, so that objects read before the pause must be freed for the counts to
    // match.
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    TheGate().Arm(true, false);
    {
        NifStream kStream;
        ASSERT_TRUE(kStream.BackgroundLoad(Owned(GateFile(4, 1))));
        ASSERT_TRUE(TheGate().WaitReached());
        kStream.BackgroundLoadPause();
        TheGate().Open();
        ASSERT_TRUE(PollUntil(kStream, NifStream::kPaused));
    } // the destructor ends the paused load
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
}
