/*
 * Runs the performance statistics against fakes instead of a game and a graphics device.
 * FakeSources supplies the counts, timings and memory sizes and catches the console text, while
 * FakeQuery plays the Direct3D resource query. The fixture hands both to a fresh statistics
 * object, and a test sets numbers in the fakes, triggers a sample or a log and checks the maxima,
 * the text or the file. Samples are taken only after Initialize and while the profile console is
 * visible, so most tests set up both first. The two logs are compared with golden files.
 */
#include "game/devtools/PerformanceStatisticsImpl.h"

#include "game/shell/EventSystemImpl.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9ResourceStats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using namespace platform;

// A resource query that answers "not ready" a few times, then the records it holds.
struct FakeQuery : IDirect3DQuery9
{
    D3DDEVINFO_RESOURCEMANAGER data{};
    // With 2, the first two reads answer S_FALSE and the third delivers, so one sample must ask
    // repeatedly to get its data.
    int notReady = 2;
    int released = 0;
    // Anything but D3D_OK makes the read fail outright, once the not-ready answers are used up.
    HRESULT answer = D3D_OK;
    int* liveQueries = nullptr;
    uint32_t AddRef() override { return 1; }
    // Deletes nothing, because the query is a member of the fixture; the same object can be handed
    // out again after a device reset.
    uint32_t Release() override
    {
        ++released;
        if (liveQueries)
            --*liveQueries;
        return 0;
    }
    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_RESOURCEMANAGER; }
    uint32_t GetDataSize() override { return sizeof data; }
    HRESULT Issue(uint32_t) override { return D3D_OK; }
    HRESULT GetData(void* out, uint32_t size, uint32_t) override
    {
        // The counter goes on below zero, so later reads succeed at once until SetRecords sets it
        // back to 2.
        if (notReady-- > 0)
            return S_FALSE;
        if (answer != D3D_OK)
            return answer;
        if (size != sizeof data)
            return D3DERR_INVALIDCALL;
        std::memcpy(out, &data, sizeof data);
        return D3D_OK;
    }
};

// The statistics object owns this fake; the fixture keeps a plain pointer to change the numbers
// between samples.
struct FakeSources : StatisticsSources
{
    bool visible = false;
    std::vector<std::u16string> consoleTexts;
    uint32_t gameObjects = 0, graphicObjects = 0, loaded = 0;
    RenderStatistics render;
    float water = 0.0f;
    int otherResets = 0;
    bool device = true;
    FakeQuery* query = nullptr; // handed out by CreateResourceQuery
    int liveQueries = 0;

    bool IsProfileConsoleVisible() override { return visible; }
    void SetProfileConsoleText(const std::u16string& text) override { consoleTexts.push_back(text); }
    uint32_t GameObjectCount() override { return gameObjects; }
    uint32_t GraphicObjectCount() override { return graphicObjects; }
    uint32_t LoadedResourceCount() override { return loaded; }
    bool FillRenderStatistics(RenderStatistics& s) override
    {
        s = render;
        return true;
    }
    float WaterThreadLoad() override { return water; }
    std::string AITimeLog() override { return "AI controllers\n"; }
    std::string CallbackTimeLog(int32_t kind) override
    {
        // The kind is part of the text, so the log shows which kinds were asked for and in what
        // order.
        return "handlers of kind " + std::to_string(kind) + "\n";
    }
    void ResetOtherTimings() override { ++otherResets; }
    int64_t MemoryEstimate(const std::string& system) override
    {
        // Distinct sizes, given in an order other than the names'.
        if (system == "GraphicSystem")
            return 5 * 1024 + 1023;
        if (system == "AudioSystem")
            return 2048;
        if (system == "CollisionSystem")
            return 1024 * 1024;
        if (system == "CellPartitionSystem")
            return 10;
        // The answer for the game object manager and for any system not named above.
        return 3 * 1024;
    }
    bool HasDevice() override { return device; }
    IDirect3DQuery9* CreateResourceQuery() override
    {
        if (!query)
            return nullptr;
        ++liveQueries;
        // Release writes to this counter, so the fake sources must still exist when the query is
        // released.
        query->liveQueries = &liveQueries;
        return query;
    }
};

struct Statistics : ::testing::Test
{
    fs::path folder;
    FakeSources* sources = nullptr;
    // Declared before stats and so destroyed after it; the query outlives the object that uses it.
    FakeQuery query;
    CPerformanceStatisticsImpl stats;

    void SetUp() override
    {
        // A folder named after the test keeps the files of different tests apart. It is emptied
        // first in case an earlier run broke off.
        folder = fs::temp_directory_path() /
                 ("perfstats_" + std::string(
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The event system is shared by the whole process; timers and time left by another test
        // would upset the once-a-second count.
        EVENTSYSTEM().Clear();
        EVENTSYSTEM().Start(0.0f);
        EVENTSYSTEM().SetTimerCount(0);
        EVENTSYSTEM().SetMinimumLevel(0);
        auto fake = std::make_unique<FakeSources>();
        // Taken before the move, after which fake is empty and stats is the owner.
        sources = fake.get();
        sources->query = &query;
        stats.SetSources(std::move(fake));
    }
    void TearDown() override
    {
        // Shutdown releases the query while the fakes are still alive.
        stats.Shutdown();
        EVENTSYSTEM().Clear();
        fs::remove_all(folder);
    }
    static std::string Read(const fs::path& file)
    {
        // Binary mode keeps line ends as written, so the comparison is byte for byte. A file that
        // cannot be opened reads as empty text.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Compares with the golden file (TAMBER_WRITE_GOLDEN=1 rewrites it).
    static void ExpectGolden(const fs::path& written, const char* name)
    {
        const fs::path golden = fs::path(TAMBER_DEVTOOLS_TEST_DIR) / "golden" / name;
        const std::string text = Read(written);
        if (std::getenv("TAMBER_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << text;
        EXPECT_EQ(text, Read(golden)) << name;
    }
    // Gives resource type t a count of t and a size of t * 1000 bytes, both times scale. The types
    // run from 1 to 7, so with scale 1 the sizes add up to 28000.
    void SetRecords(uint32_t scale)
    {
        for (uint32_t type = 1; type < D3DRTYPECOUNT; ++type)
        {
            query.data.stats[type].WorkingSet = type * scale;
            query.data.stats[type].WorkingSetBytes = type * 1000 * scale;
        }
        query.notReady = 2;
    }
};
} // namespace

TEST_F(Statistics, InitializeNeedsADeviceAndRegistersTheOnceASecondPrinter)
{
    // Without a device Initialize fails and leaves the object uninitialised, but it can be called
    // again once there is one.
    sources->device = false;
    EXPECT_FALSE(stats.Initialize());
    EXPECT_FALSE(stats.IsInitialized());
    sources->device = true;
    ASSERT_TRUE(stats.Initialize());
    EXPECT_TRUE(stats.HasResourceQuery());
    sources->visible = true;
    sources->gameObjects = 3;
    sources->graphicObjects = 2;
    // Every 25th tick of 0.04 s: four times in 100 ticks, whichever tick the count starts on.
    for (int i = 0; i < 100; ++i)
        EVENTSYSTEM().Update(0.04f);
    ASSERT_EQ(sources->consoleTexts.size(), 4u);
    EXPECT_EQ(sources->consoleTexts.back(), u"GameObjs(3) GraphicObjs(2) ");
}

TEST_F(Statistics, SamplingKeepsMaximaOnlyWhileTheProfileConsoleShows)
{
    ASSERT_TRUE(stats.Initialize());
    sources->gameObjects = 40;
    sources->loaded = 9;
    sources->render.graphicObjects = 30;
    // As a signed number this would be negative, and the 5 set later would wrongly replace it as
    // the maximum.
    sources->render.triangles = 0xF0000000u; // unsigned comparisons
    SetRecords(1);
    stats.PrintToConsole(EventData());
    EXPECT_EQ(stats.m_MaxNumGameObjs, 0u) << "hidden console: no sample";
    EXPECT_EQ(stats.GetMaxVideoMemory().totalBytes, 0u);
    EXPECT_TRUE(sources->consoleTexts.empty());

    sources->visible = true;
    stats.PrintToConsole(EventData());
    // The second sample has fewer objects and triangles but twice the video memory, so each
    // maximum has to be kept on its own.
    sources->gameObjects = 20;
    sources->render.triangles = 5;
    SetRecords(2);
    stats.PrintToConsole(EventData());
    // Back to scale 1: the current values fall to 28000 bytes while the maxima stay at 56000.
    SetRecords(1);
    stats.PrintToConsole(EventData());
    EXPECT_EQ(stats.m_MaxNumGameObjs, 40u);
    EXPECT_EQ(stats.m_MaxNumGraphObjs, 30u);
    EXPECT_EQ(stats.m_MaxNumTris, 0xF0000000u);
    EXPECT_EQ(stats.m_MaxNumLoadedCasts, 9u);
    const VideoMemoryStatistics& now = stats.GetVideoMemory();
    // Textures are types 3, 4 and 5 (plain, volume and cube), 12 in all; type 6 is the vertex
    // buffer and type 7 the index buffer.
    EXPECT_EQ(now.textureCount, 3u + 4u + 5u);
    EXPECT_EQ(now.textureBytes, 12000u);
    EXPECT_EQ(now.vertexBufferCount, 6u);
    EXPECT_EQ(now.indexBufferBytes, 7000u);
    EXPECT_EQ(now.totalBytes, 28000u);
    EXPECT_EQ(now.valid, 1);
    const VideoMemoryStatistics& max = stats.GetMaxVideoMemory();
    EXPECT_EQ(max.textureCount, 24u);
    EXPECT_EQ(max.totalBytes, 56000u);

    // A read that fails outright leaves the records as they were.
    SetRecords(5);
    // Scale 5 would give 140000 bytes, so a total taken from the failed read could not go
    // unnoticed.
    query.answer = D3DERR_INVALIDCALL;
    stats.PrintToConsole(EventData());
    EXPECT_EQ(stats.GetVideoMemory().totalBytes, 28000u);
    EXPECT_EQ(stats.GetMaxVideoMemory().totalBytes, 56000u);
}

TEST_F(Statistics, SectionsRecordMaximumLastSumAndCount)
{
    ProfileSection s;
    EXPECT_EQ(s.Text(), "0 / 0 ms");
    // Durations are recorded in seconds and shown in milliseconds, the maximum first and then the
    // last: 4 / 3.
    for (float d : {0.002f, 0.004f, 0.003f})
        s.Record(d);
    EXPECT_FLOAT_EQ(s.max, 0.004f);
    EXPECT_FLOAT_EQ(s.last, 0.003f);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.Text(), "4 / 3 ms");
    EXPECT_STREQ(CPerformanceStatisticsImpl::SectionLabel(54), "WaterSimIntegrationStepTime");
    EXPECT_STREQ(CPerformanceStatisticsImpl::SectionLabel(65), "(Additional) App-Draw");
    EXPECT_STREQ(CPerformanceStatisticsImpl::SectionLabel(98), "Temp9");
    // The labels end at 98; an index past them gives an empty string.
    EXPECT_STREQ(CPerformanceStatisticsImpl::SectionLabel(99), "");
    // Before Initialize there is no table to record into.
    stats.AddSample(1, 1.0f);
    EXPECT_EQ(stats.GetSectionTable(), nullptr);
}

TEST_F(Statistics, TheStatisticsLogMatchesItsGoldenFile)
{
    const fs::path file = folder / "statistics.log";
    stats.WriteStatisticsLog(file.string());
    EXPECT_FALSE(fs::exists(file)) << "not written before Initialize";

    ASSERT_TRUE(stats.Initialize());
    sources->visible = true;
    sources->gameObjects = 12;
    sources->render = {7, 900, 1200, 1, 20.5f, 24.25f, 25.0f};
    SetRecords(1);
    stats.PrintToConsole(EventData());
    // Set after the sample was taken, so the log must fetch the load at the time of writing.
    sources->water = 0.4567f;
    for (size_t i : {1, 54, 63, 65, 73, 90, 98})
    {
        stats.AddSample(i, 0.001f * static_cast<float>(i));
        // The short second sample separates maximum, last and mean. Section 54 has 54 ms and 0.5
        // ms, so its maximum is 54 and its mean 27.25, which is the pair the log line below shows.
        stats.AddSample(i, 0.0005f);
    }
    // Six different values, so swapped counters would show in the golden file.
    stats.GetSectionTable()->counters = {1, 2, 3, 4, 5, 6};
    stats.WriteStatisticsLog(file.string());
    const std::string text = Read(file);
    EXPECT_NE(text.find("\nWater-Thread: 45% (WaterSimIntegrationStepTime: 54 / 27.25 ms)"),
              std::string::npos)
        << "the load is cut, not rounded";
    ExpectGolden(file, "statistics.log");

    // Reset: maxima and sections to zero, the video-memory maxima stay.
    const int otherResets = sources->otherResets;
    stats.Reset();
    EXPECT_EQ(sources->otherResets, otherResets + 1);
    // Reset does not touch the load, which belongs to the sources; the test clears it by hand for
    // the second golden file.
    sources->water = 0.0f;
    stats.WriteStatisticsLog(file.string());
    ExpectGolden(file, "statistics_reset.log");
    EXPECT_EQ(stats.GetMaxVideoMemory().totalBytes, 28000u);
}

TEST_F(Statistics, TheMemoryLogListsTheSystemsByName)
{
    sources->gameObjects = 4;
    sources->graphicObjects = 3;
    const fs::path file = folder / "mem.log";
    stats.WriteMemoryLog(file.string()); // in every state
    ExpectGolden(file, "mem.log");
    const std::string text = Read(file);
    // By size the order would be cells, audio, objects, graphics, collision, so the order checked
    // here can only come from the names.
    const size_t audio = text.find("AudioSystem:"), cells = text.find("CellPartitionSystem:"),
                 collision = text.find("CollisionSystem:"), objects = text.find("GameObjectManager:"),
                 graphics = text.find("GraphicSystem:");
    EXPECT_LT(audio, cells);
    EXPECT_LT(cells, collision);
    EXPECT_LT(collision, objects);
    EXPECT_LT(objects, graphics);
    // A name that is not found gives npos, the largest value. The comparisons above catch that for
    // the first four names, but not for the last, which needs its own check.
    EXPECT_NE(graphics, std::string::npos);

    // A file that cannot be created: nothing written, no failure.
    stats.WriteMemoryLog((folder / "missing" / "mem.log").string());
    // The log does not create the folder it is asked to write into.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(Statistics, DeviceResetsReleaseAndRecreateTheQuery)
{
    ASSERT_TRUE(stats.Initialize());
    EXPECT_EQ(sources->liveQueries, 1);
    // True announces the reset and the query is let go; false follows it and a new query is made.
    // The live count shows that none is leaked or released twice.
    stats.OnDeviceReset(true);
    EXPECT_FALSE(stats.HasResourceQuery());
    EXPECT_EQ(sources->liveQueries, 0);
    stats.OnDeviceReset(false);
    EXPECT_TRUE(stats.HasResourceQuery());
    EXPECT_EQ(sources->liveQueries, 1);
    stats.Shutdown();
    EXPECT_EQ(sources->liveQueries, 0);
    EXPECT_EQ(stats.GetSectionTable(), nullptr);
    EXPECT_FALSE(stats.IsInitialized());
    stats.Reset(); // uninitialised: nothing
    // The sources still exist after Shutdown, so the count of 0 shows that Reset did not reach
    // them.
    EXPECT_EQ(sources->otherResets, 0);
}
