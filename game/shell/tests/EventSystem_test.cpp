/*
 * Drives an EventSystemImpl by hand, frame by frame: events are queued, Update moves the event
 * clock by the given seconds, and the callbacks that ran are compared with the expected ones. No
 * test depends on real time passing, so ticks, key repeats and replayed records can be predicted
 * from the numbers passed to Update. The first tests share a started system and a call log through
 * their fixture, and create further systems where other settings or an empty handler list are
 * needed. The file tests write and read raw EventData records to check that a recording, replayed
 * with the same frame times, makes the same calls.
 */
#include "game/shell/EventSystemImpl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Leaves the time field alone; a test that needs a certain time sets it afterwards, as the replay
// test with its record at 5.0 does.
EventData Make(int32_t type, int32_t key = 0, int32_t value = 0)
{
    EventData e;
    e.type = type;
    e.key = key;
    e.value = value;
    return e;
}

// Packs a mouse position as the event value: y in the upper 16 bits, x in the lower 16. The mask
// keeps the sign bits of a negative x out of y: Pos(-3, 20) is 0x0014FFFD, which the system must
// read back as -3 and 20.
int32_t Pos(int x, int y) { return static_cast<int32_t>((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF)); }

// A started event system and a log of what its handlers saw.
struct EventSystemTest : ::testing::Test
{
    EventSystemImpl events;
    std::vector<std::string> seen;

    // Starting at 0 puts the first tick one interval later, at 0.04, so Update(0.0f) delivers
    // queued events without adding a tick to the log.
    void SetUp() override { events.Start(0.0f); }

    // Builds a handler that appends "name:type:key" to seen, so a press of 'K' gives "key:5:75".
    // The event's value and time are not logged. The name is copied into the callback, which
    // outlives the call; returning true marks the event as consumed.
    EventCallback Log(const std::string& name, bool consume = false)
    {
        return [this, name, consume](EventData e) {
            seen.push_back(name + ":" + std::to_string(e.type) + ":" + std::to_string(e.key));
            return consume;
        };
    }
    size_t Count(const std::string& entry) const
    {
        return static_cast<size_t>(std::count(seen.begin(), seen.end(), entry));
    }
};
} // namespace

// A long frame is cut to a single tick interval instead of being caught up: 0.5 s moves the clock
// by 0.04 and gives one tick, not twelve.
TEST_F(EventSystemTest, SlowFrameAdvancesOneTickIntervalAndYieldsOneTick)
{
    events.RegisterHandler("T::Tick", Log("tick"), evtTimer, 0, 0, 1);
    events.Update(0.5f);
    EXPECT_FLOAT_EQ(events.GetTime(), 0.04f);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(events.GetTimerCount(), 1u);

    // Frames of half a tick interval yield a tick every second frame (binary fractions keep
    // the clock exact).
    EventSystemImpl exact;
    // Set before Start, so that the first tick is already due at 0.0625. Two frames of 0.03125 add
    // up to exactly that, hence the pattern 0, 1 in perFrame.
    exact.SetTickInterval(0.0625f);
    exact.Start(0.0f);
    int ticks = 0;
    exact.RegisterHandler("T::Tick", [&](EventData) { ++ticks; return false; }, evtTimer);
    std::vector<int> perFrame;
    for (int i = 0; i < 6; ++i)
    {
        const int before = ticks;
        exact.Update(0.03125f);
        perFrame.push_back(ticks - before);
    }
    EXPECT_EQ(perFrame, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

// The last two registration arguments are the tick interval and the level. A handler with interval
// 25 runs when the timer count is a multiple of 25, and the minimum level shuts out tick handlers
// below it.
TEST_F(EventSystemTest, TickIntervalAndLevelFilterTickHandlersButNotKeyPresses)
{
    events.RegisterHandler("A::Every25", Log("every25"), evtTimer, 0, 0, 25, 0);
    events.RegisterHandler("A::Level3", Log("level3"), evtTimer, 0, 0, 1, 3);
    events.RegisterHandler("A::Level0", Log("level0"), evtTimer, 0, 0, 1, 0);
    events.RegisterHandler("A::Key", Log("key"), evtKeyPress, 'K', 0, 0, 0);
    for (int i = 0; i < 50; ++i)
        events.Update(0.04f);
    EXPECT_EQ(Count("every25:2:0"), 2u); // timer counts 25 and 50
    EXPECT_EQ(Count("level0:2:0"), 50u);

    seen.clear();
    events.SetMinimumLevel(3);
    // The key handler has level 0, below the new minimum of 3, and must still be called: the level
    // filters ticks, not key presses.
    events.QueueEvent(Make(evtKeyPress, 'K'));
    events.Update(0.04f);
    EXPECT_EQ(Count("level3:2:0"), 1u);
    EXPECT_EQ(Count("level0:2:0"), 0u);
    EXPECT_EQ(Count("key:5:75"), 1u);
}

// The count stays below kTimerCountWrap: one tick after the value just under it gives 0, not the
// wrap value itself.
TEST_F(EventSystemTest, TimerCountWrapsAt362880000)
{
    events.SetTimerCount(EventSystemImpl::kTimerCountWrap - 1);
    events.Update(0.04f);
    EXPECT_EQ(events.GetTimerCount(), 0u);
}

// A move to the position already known is dropped before it reaches the handlers. Of the three
// queued moves the second repeats (10, 20), so two calls remain.
TEST_F(EventSystemTest, MouseMovesToTheSamePositionReachHandlersOnce)
{
    events.RegisterHandler("M::Move", Log("move"), evtMouseMove);
    events.QueueEvent(Make(evtMouseMove, 0, Pos(10, 20)));
    events.QueueEvent(Make(evtMouseMove, 0, Pos(10, 20)));
    events.QueueEvent(Make(evtMouseMove, 0, Pos(-3, 20)));
    events.Update(0.0f);
    EXPECT_EQ(seen.size(), 2u);
    // The negative x shows that the lower half of the value is read as a signed 16-bit number;
    // unsigned it would be 65533.
    EXPECT_EQ(events.GetLastMouseX(), -3);
    EXPECT_EQ(events.GetLastMouseY(), 20);
}

// The system keeps its own record of held keys, so a second press without a release and a release
// without a press are both swallowed.
TEST_F(EventSystemTest, HeldKeyGivesOnePressRepeatsAndOneRelease)
{
    for (int kind : {evtKeyPress, evtKeyRepeat, evtKeyRelease})
        events.RegisterHandler("K::Any", Log("k"), kind, 'A');
    events.QueueEvent(Make(evtKeyPress, 'A'));
    events.QueueEvent(Make(evtKeyPress, 'A')); // a second press without release
    // The press and its first repeat come in this same Update. The next two add one repeat each,
    // and the one that handles the release adds none, which makes three.
    events.Update(0.04f);
    EXPECT_TRUE(events.IsKeyDown('A'));
    events.Update(0.04f);
    events.Update(0.04f);
    events.QueueEvent(Make(evtKeyRelease, 'A'));
    events.QueueEvent(Make(evtKeyRelease, 'B')); // never pressed
    events.Update(0.04f);
    EXPECT_EQ(Count("k:5:65"), 1u);
    EXPECT_EQ(Count("k:7:65"), 1u);
    EXPECT_EQ(Count("k:6:65"), 3u); // one per 0.04 s of event clock while held
    EXPECT_FALSE(events.IsKeyDown('A'));
}

// Releasing a key moves the last held key into its place instead of closing the gap. From A, B, C
// the release of A gives C, B, and the new press of D is appended: C, B, D.
TEST_F(EventSystemTest, HeldKeysKeepPressOrderAndTheLastTakesAReleasedPlace)
{
    using Keys = std::vector<int32_t>;
    for (int32_t key : {'A', 'B', 'C', 'B'})
        events.QueueEvent(Make(evtKeyPress, key));
    events.Update(0.0f);
    EXPECT_EQ(events.GetHeldKeys(), (Keys{'A', 'B', 'C'})); // a second press adds nothing

    events.QueueEvent(Make(evtKeyRelease, 'A'));
    events.QueueEvent(Make(evtKeyPress, 'D'));
    events.Update(0.0f);
    EXPECT_EQ(events.GetHeldKeys(), (Keys{'C', 'B', 'D'}));

    // Releases from the middle, the front and the end in turn: C, B, D becomes C, D, then D, then
    // empty.
    for (int32_t key : {'B', 'C', 'D'})
        events.QueueEvent(Make(evtKeyRelease, key));
    events.Update(0.0f);
    EXPECT_TRUE(events.GetHeldKeys().empty());
}

// A binding without a modifier is no catch-all: while shift is held, the plain F12 handler stays
// silent and the shift one is called.
TEST_F(EventSystemTest, ModifierBindingsFireOnlyWithTheirModifier)
{
    const int32_t F12 = 0x7B;
    events.RegisterHandler("Test::TakeScreenShot", Log("plain"), evtKeyPress, F12);
    events.RegisterHandler("Test::TakeLevelShot", Log("shift"), evtKeyPress, F12, KEY_SHIFT);
    events.QueueEvent(Make(evtKeyPress, F12));
    // Without this release F12 would still count as held, and the press in the second half would
    // be dropped as a repeated one.
    events.QueueEvent(Make(evtKeyRelease, F12));
    events.Update(0.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"plain:5:123"}));

    seen.clear();
    // Queued ahead of F12 because events are handled in queue order, and shift must be down when
    // the F12 press is matched. The shift press itself logs nothing, as neither binding has that
    // key.
    events.QueueEvent(Make(evtKeyPress, KEY_SHIFT));
    events.QueueEvent(Make(evtKeyPress, F12));
    events.Update(0.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"shift:5:123"}));
}

TEST_F(EventSystemTest, ConsumingHandlerStopsTheWalkOtherwiseRegistrationOrder)
{
    events.RegisterHandler("A::First", Log("first", true), evtChar);
    events.RegisterHandler("A::Second", Log("second"), evtChar);
    events.QueueEvent(Make(evtChar, 0, 'x'));
    events.Update(0.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"first:1:0"}));

    // A fresh system, since the consuming handler is still registered in the fixture's and would
    // end each walk over the evtChar handlers.
    EventSystemImpl other;
    other.Start(0.0f);
    std::vector<int> order;
    other.RegisterHandler("B::One", [&](EventData) { order.push_back(1); return false; }, evtChar);
    other.RegisterHandler("B::Two", [&](EventData) { order.push_back(2); return false; }, evtChar);
    other.QueueEvent(Make(evtChar, 0, 'y'));
    other.Update(0.0f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Unregistering during dispatch takes effect at once for calls, but the record itself stays in the
// list until Update ends, so the walk does not lose its place.
TEST_F(EventSystemTest, HandlerUnregisteringItselfIsNotCalledAgainAndLeavesAtUpdateEnd)
{
    int calls = 0;
    events.RegisterHandler("S::Once", [&](EventData) {
        ++calls;
        EXPECT_TRUE(events.UnregisterHandler("S::Once", evtTimer));
        EXPECT_EQ(events.GetHandlerCount(evtTimer), 1u); // still listed during the call
        return false;
    }, evtTimer);
    events.Update(0.04f);
    events.Update(0.04f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events.GetHandlerCount(evtTimer), 0u);
    // Name and kind together identify a handler. Once the record is gone the same request finds
    // nothing and answers false. Registration likewise answers false for an empty callback and for
    // a kind out of range, such as 12.
    EXPECT_FALSE(events.UnregisterHandler("S::Once", evtTimer));
    EXPECT_FALSE(events.RegisterHandler("S::Empty", EventCallback(), evtTimer));
    EXPECT_FALSE(events.RegisterHandler("S::BadKind", Log("x"), 12));
}

// Whether a handler added during a walk sees the current event depends on the adder's place. Added
// by the last handler, it is missed; with another handler still to come after the adder, the walk
// goes on to the new one.
TEST_F(EventSystemTest, HandlerAppendedDuringDispatchIsReachedOnlyWhenNotAppendedByTheLast)
{
    bool added = false;
    events.RegisterHandler("A::Adder", [&](EventData) {
        // The flag limits the adder to one registration, however often it is called.
        if (!added)
            events.RegisterHandler("A::Late", Log("late"), evtChar);
        added = true;
        return false;
    }, evtChar);
    events.QueueEvent(Make(evtChar, 0, 'a'));
    events.Update(0.0f);
    EXPECT_EQ(Count("late:1:0"), 0u); // the adder was the last handler

    EventSystemImpl other;
    other.Start(0.0f);
    int late = 0;
    bool addedOther = false;
    other.RegisterHandler("B::Adder", [&](EventData) {
        if (!addedOther)
            other.RegisterHandler("B::Late", [&](EventData) { ++late; return false; }, evtChar);
        addedOther = true;
        return false;
    }, evtChar);
    // Does nothing but stand behind the adder, so that the walk is not yet at its last record when
    // B::Late is appended.
    other.RegisterHandler("B::Tail", [](EventData) { return false; }, evtChar);
    other.QueueEvent(Make(evtChar, 0, 'a'));
    other.Update(0.0f);
    EXPECT_EQ(late, 1);
}

TEST_F(EventSystemTest, NestedUpdateFromAHandlerDefersCompaction)
{
    // A modal loop inside a handler runs the event system again while the outer walk holds
    // its place in the list; records removed meanwhile must stay until the walk is over.
    int inner = 0;
    bool nested = false;
    events.RegisterHandler("G::Modal", [&](EventData) {
        if (!nested)
        {
            nested = true;
            // Both records are taken out before the nested Update, so its tick reaches G::Last
            // alone. The outer walk then resumes from G::Modal's record and must pass over
            // G::Next, which is why inner stays 0.
            events.UnregisterHandler("G::Next", evtTimer);
            events.UnregisterHandler("G::Modal", evtTimer);
            events.Update(0.04f);
        }
        return false;
    }, evtTimer);
    events.RegisterHandler("G::Next", [&](EventData) { ++inner; return false; }, evtTimer);
    events.RegisterHandler("G::Last", [&](EventData) { return false; }, evtTimer);
    events.Update(0.04f);
    EXPECT_EQ(inner, 0);
    // Once the outer Update has returned, both removed records are gone and G::Last is left.
    EXPECT_EQ(events.GetHandlerCount(evtTimer), 1u);
}

// Rejected values leave the intervals as they were, at 0.04 s each: two frames of 0.04 still give
// two ticks and two repeats.
TEST_F(EventSystemTest, IntervalSettersIgnoreNonPositiveValues)
{
    events.SetTickInterval(0.0f);
    events.SetTickInterval(-1.0f);
    events.SetKeyRepeatInterval(0.0f); // would repeat for ever within one frame
    events.SetKeyRepeatInterval(-1.0f);
    int repeats = 0;
    events.RegisterHandler("K::Rep", [&](EventData) { ++repeats; return false; }, evtKeyRepeat, 'Q');
    events.QueueEvent(Make(evtKeyPress, 'Q'));
    events.Update(0.04f);
    events.Update(0.04f);
    EXPECT_EQ(events.GetTimerCount(), 2u);
    EXPECT_EQ(repeats, 2);
}

// Without Start, Update still moves the clock, counts ticks and tracks held keys, but calls no
// handler.
TEST(EventSystem, WhileNotRunningNothingIsDispatchedButTheClockAndFiltersRun)
{
    EventSystemImpl events;
    int calls = 0;
    events.RegisterHandler("N::Any", [&](EventData) { ++calls; return false; }, evtKeyPress, 'Z');
    events.QueueEvent(Make(evtKeyPress, 'Z'));
    events.Update(0.04f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(events.IsKeyDown('Z'));
    EXPECT_EQ(events.GetTimerCount(), 2u); // ticks from next tick 0 up to the clock, 0.04
    EXPECT_TRUE(events.Start(0.04f));
    events.Stop();
    EXPECT_FALSE(events.IsRunning());
}

// The log has a heading for each of the levels 0 to 3, even when it is empty, and leaves out
// handlers above that, such as Deep::Level at 4. GUIImpl::Tick is listed with 0 / 0 although its
// interval of 25 kept it from running at the first tick.
TEST(EventSystem, CallbackTimeLogListsHandlersByLevel)
{
    EventSystemImpl events;
    events.Start(0.0f);
    auto ok = [](EventData) { return false; };
    events.RegisterHandler("AISystemImpl::Update", ok, evtTimer, 0, 0, 1, 1);
    events.RegisterHandler("GUIImpl::Tick", ok, evtTimer, 0, 0, 25, 3);
    events.RegisterHandler("Deep::Level", ok, evtTimer, 0, 0, 1, 4);
    events.Update(0.04f);
    const std::string log = events.GetCallbackTimeLog(evtTimer);
    EXPECT_EQ(log, "\nLevel 0:\n-------\n"
                   "\nLevel 1:\n-------\n"
                   "AISystemImpl::Update:\n\t\t\t\t(interval = 1 ticks)\t\t max/avg 0 / 0 ms\n"
                   "\nLevel 2:\n-------\n"
                   "\nLevel 3:\n-------\n"
                   "GUIImpl::Tick:\n\t\t\t\t(interval = 25 ticks)\t\t max/avg 0 / 0 ms\n");
    EXPECT_EQ(events.GetCallbackTimeLog(evtChar),
              "\nLevel 0:\n-------\n\nLevel 1:\n-------\n\nLevel 2:\n-------\n\nLevel 3:\n-------\n");
}

// Record and replay files.
namespace
{
struct EventFiles : ::testing::Test
{
    std::filesystem::path dir;
    void SetUp() override
    {
        // Process id and test name make the folder unique, so tests running at the same time do
        // not touch each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("tamber_events_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }

    // Writes the records as the bare bytes of EventData, without a header, which is the form the
    // replay reads. extraBytes adds zero bytes at the end to imitate a record cut short.
    void Write(const char* name, const std::vector<EventData>& records, size_t extraBytes = 0)
    {
        FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!records.empty())
            std::fwrite(records.data(), sizeof(EventData), records.size(), f);
        for (size_t i = 0; i < extraBytes; ++i)
            std::fputc(0, f);
        std::fclose(f);
    }
    // Stops at the first record that is not complete, so a cut tail is left out. A file that does
    // not open gives an empty list.
    std::vector<EventData> Read(const char* name)
    {
        std::vector<EventData> out;
        FILE* f = std::fopen(Path(name).c_str(), "rb");
        EventData e;
        while (f && std::fread(&e, sizeof e, 1, f) == 1)
            out.push_back(e);
        if (f)
            std::fclose(f);
        return out;
    }
};
} // namespace

TEST_F(EventFiles, RecordedRunReplaysTheSameDispatchAndTimerCount)
{
    std::vector<std::string> live;
    {
        // Lives in its own block so that the recording system is destroyed before its file is read
        // below.
        EventSystemImpl events;
        events.Start(0.0f);
        events.RegisterHandler("R::Tick", [&](EventData e) { live.push_back("t" + std::to_string(e.time)); return false; }, evtTimer);
        events.RegisterHandler("R::Key", [&](EventData e) { live.push_back("k" + std::to_string(e.time)); return false; }, evtKeyPress, 'W');
        events.OpenRecordFile(Path("run.rec"));
        ASSERT_TRUE(events.IsRecording());
        events.Update(0.04f);
        events.QueueEvent(Make(evtKeyPress, 'W'));
        events.QueueEvent(Make(evtMouseMove, 0, Pos(5, 6)));
        // The clock goes 0.04, 0.07, 0.10, 0.14 over the four frames. Ticks are due at 0.04, 0.08
        // and 0.12, so this frame has none and the others one each.
        events.Update(0.03f);
        events.Update(0.03f);
        events.QueueEvent(Make(evtKeyRelease, 'W'));
        events.Update(0.04f);
        EXPECT_EQ(events.GetTimerCount(), 3u);
    }
    const std::vector<EventData> records = Read("run.rec");
    ASSERT_FALSE(records.empty());
    // Replay takes the records in file order and waits for each one's time, so the times may not
    // go backwards.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LE(records[i - 1].time, records[i].time);
    EXPECT_EQ(records[0].type, evtTimer);

    std::vector<std::string> replayed;
    EventSystemImpl events;
    events.Start(0.0f);
    events.RegisterHandler("R::Tick", [&](EventData e) { replayed.push_back("t" + std::to_string(e.time)); return false; }, evtTimer);
    events.RegisterHandler("R::Key", [&](EventData e) { replayed.push_back("k" + std::to_string(e.time)); return false; }, evtKeyPress, 'W');
    events.OpenReplayFile(Path("run.rec"));
    ASSERT_TRUE(events.IsReplaying());
    events.QueueEvent(Make(evtChar, 0, 'q')); // waits until the replay ends
    // The same frame lengths as in the recorded run. The ticks now come from the file, so the
    // handlers must see the same times and the count must again reach 3.
    for (float dt : {0.04f, 0.03f, 0.03f, 0.04f})
        events.Update(dt);
    EXPECT_EQ(replayed, live);
    EXPECT_EQ(events.GetTimerCount(), 3u);
    EXPECT_EQ(events.GetLastMouseX(), 5);
    events.Update(0.0f); // reads the end
    EXPECT_FALSE(events.IsReplaying());
}

// While a replay is open, ticks come from its file alone. This file holds a single character at
// 5.0, so the tick handler is not called, even though the clock passes many tick times.
TEST_F(EventFiles, ReplayWaitsForTheRecordTimeAndGeneratesNoTicksMeanwhile)
{
    EventData late = Make(evtChar, 0, 'x');
    late.time = 5.0f;
    Write("late.rec", {late});
    EventSystemImpl events;
    events.Start(0.0f);
    int chars = 0, ticks = 0;
    events.RegisterHandler("W::Char", [&](EventData e) { ++chars; EXPECT_GE(e.time, 5.0f); return false; }, evtChar);
    events.RegisterHandler("W::Tick", [&](EventData) { ++ticks; return false; }, evtTimer);
    events.OpenReplayFile(Path("late.rec"));
    // 124 frames of 0.04 bring the clock to about 4.96, just short of the record's time.
    for (int i = 0; i < 124; ++i)
        events.Update(0.04f);
    EXPECT_EQ(chars, 0);
    EXPECT_EQ(ticks, 0);
    // Two frames rather than one, because the summed floats may land slightly under 5.0 after the
    // 125th.
    events.Update(0.04f);
    events.Update(0.04f);
    EXPECT_EQ(chars, 1);
    EXPECT_EQ(ticks, 0);
}

// A bad record costs only itself: kinds 12 and -7 are dropped and the character after them still
// arrives in the same Update.
TEST_F(EventFiles, TruncatedRecordIsSkippedAndBadKindsAreDropped)
{
    EventData bad = Make(12, 0, 0);
    EventData negative = Make(-7, 0, 0);
    EventData c1 = Make(evtChar, 0, 'a');
    EventData c2 = Make(evtChar, 0, 'b');
    Write("short.rec", {c1, bad, negative, c2}, 2);
    EventSystemImpl events;
    events.Start(0.0f);
    std::vector<int32_t> values;
    events.RegisterHandler("S::Char", [&](EventData e) { values.push_back(e.value); return false; }, evtChar);
    events.OpenRecordFile(Path("again.rec"));
    events.OpenReplayFile(Path("short.rec"));
    events.Update(0.0f);
    EXPECT_EQ(values, (std::vector<int32_t>{'a', 'b'}));
    EXPECT_TRUE(events.IsReplaying()); // the 2 spare bytes were read, the end not yet
    events.Update(0.0f);
    EXPECT_FALSE(events.IsReplaying());
    EXPECT_EQ(Read("again.rec").size(), 2u); // replayed events are recorded again
}

// Both calls answer true even when the file cannot be opened, so IsRecording and IsReplaying are
// the way to find out. A failed replay must not hold back the live ticks.
TEST_F(EventFiles, FilesThatDoNotOpenLeaveRecordingAndReplayOff)
{
    EventSystemImpl events;
    EXPECT_TRUE(events.OpenRecordFile(Path("no/such/folder/x.rec")));
    EXPECT_TRUE(events.OpenReplayFile(Path("missing.rec")));
    EXPECT_FALSE(events.IsRecording());
    EXPECT_FALSE(events.IsReplaying());
    events.Start(0.0f);
    int ticks = 0;
    events.RegisterHandler("F::Tick", [&](EventData) { ++ticks; return false; }, evtTimer);
    events.Update(0.04f);
    EXPECT_EQ(ticks, 1);
}

TEST_F(EventSystemTest, TimeToNextEventIsTheNextTickOrNoneWhileEventsWait)
{
    // Binary fractions keep the clock exact.
    EventSystemImpl exact;
    exact.SetTickInterval(0.0625f);
    exact.Start(0.0f);
    exact.Update(0.03125f); // the first tick is due at 0.0625
    EXPECT_FLOAT_EQ(exact.GetTimeToNextEvent(), 0.03125f);
    exact.QueueEvent(Make(evtKeyRelease, 'B')); // holds no key, so no key repeats follow
    EXPECT_FLOAT_EQ(exact.GetTimeToNextEvent(), 0.0f);
    // Delivers the queued release and the tick due at 0.0625. The next tick is then a whole
    // interval away.
    exact.Update(0.03125f);
    EXPECT_FLOAT_EQ(exact.GetTimeToNextEvent(), 0.0625f);
}
