#include "game/ai/tests/ScenarioHarness.h"

#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/data/Conversions.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Random.h"
#include "tools/levelbuild/LevelBuilder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace aitest
{
namespace
{
constexpr float kFrame = 0.04f;
// More frames than any scenario runs: a damaged record time cannot stall the move.
constexpr int32_t kMaxReplayFrames = 10000000;

// In one read: the daily saves are megabytes, and a character-wise copy of them cost more
// than the simulation of the day in the sanitizer build.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::string();
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

uint64_t Fnv1a(const std::string& bytes)
{
    // Over a plain pointer: the tests are built unoptimised, where the string's iterators
    // are calls of their own for every byte.
    uint64_t h = 1469598103934665603ull;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    for (const auto* end = at + bytes.size(); at != end; ++at)
        h = (h ^ *at) * 1099511628211ull;
    return h;
}
} // namespace

void ScenarioTest::SetUp()
{
    static const bool engine = []
    {
        RegisterNiMainLibrary();
        InitializeEngineLibraries();
        return true;
    }();
    (void)engine;
    AISystemsTest::SetUp();
    m_Clock = std::make_unique<platform::ManualClock>();
    platform::SetClockSource(m_Clock.get());
    CollisionSystemImpl& c = COLLISIONSYSTEM();
    c.SetLibraryName("pathengine");
    c.SetRootProvider(nullptr);
    c.SetShapeParameters(8, 20.0f, 160.0f);
    c.SetCallBackParameters(5, 10);
    c.SetUpdateParameters(0.0f, cPosition{});
}

void ScenarioTest::TearDown()
{
    EVENTSYSTEM().Clear();
    AISYSTEM().Stop();
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    COLLISIONSYSTEM().Release();
    // A loaded world builds the surroundings; the next test starts without them, as the game
    // does after its shutdown.
    EXTERIORAREA().Terminate();
    WORLD().Shutdown();
    platform::SetClockSource(nullptr);
    m_Clock.reset();
    AISystemsTest::TearDown();
}

std::string ScenarioTest::BuildLevel(const std::string& name)
{
    return BuildLevelFromSource(
        name, ReadFile(std::string(TAMBER_AI_TEST_DIR) + "/scenarios/" + name + ".txt"));
}

std::string ScenarioTest::BuildLevelFromSource(const std::string& name, const std::string& text)
{
    levelbuild::LevelSource source;
    std::string error;
    EXPECT_TRUE(levelbuild::ParseSource(text, source, error)) << error;
    // The level keeps the news of the systems it is built in: an earlier test's must not come
    // with it.
    MESSAGESYSTEM().ClearQueue();
    MESSAGESYSTEM().ClearMap();
    const std::string file = (fs::current_path() / (name + ".krv")).string();
    const bool built =
        levelbuild::Build(source, std::string(TAMBER_AI_TEST_DIR) + "/fixtures", file, true, error);
    EXPECT_TRUE(built) << error;
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    return built ? file : std::string();
}

bool ScenarioTest::Start(const std::string& level, uint32_t seed, const std::string& record,
                         const std::string& replay)
{
    AISystemImpl& ai = AISYSTEM();
    if (ai.IsRunning())
        ai.Stop();
    shell::RegisterControllerPrototypes(ai);
    EVENTSYSTEM().Clear();
    // The level's load builds the surroundings and registers their timer handler: a run that
    // follows another in the process starts without them, as the first did.
    EXTERIORAREA().Terminate();
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    // A new game's start: the clock, the calendar at the game's day length, the books, and
    // the trees' wind, which draws from the game's random numbers on every update (a restart
    // without grass resets it).
    ai.SetTickCount(0);
    PlantSystemImpl& plants = PLANTSYSTEM();
    const bool grass = plants.IsGrassEnabled();
    plants.SetGrassEnabled(false);
    plants.Restart();
    plants.ReleaseGrass();
    plants.SetGrassEnabled(grass);
    GLOBALDATE().SetTicksPerDay(kTicksPerDay);
    GLOBALDATE().SetDate(1, 1, 2000);
    STATISTIC().Reset();
    ECOSIM().Reset();
    MESSAGESYSTEM().ClearQueue();
    const fs::path path(level);
    if (!XMLDOCUMENT().Load(NarrowToWide(path.filename().string()),
                            NarrowToWide(path.parent_path().string())))
        return false;
    // Levels keep translations only: every object is put on the mesh where it stands, as the
    // build tools place a new object.
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    std::map<uint32_t, std::shared_ptr<GameObject>> objects(
        GAMEOBJECTMANAGER().GetObjects().begin(), GAMEOBJECTMANAGER().GetObjects().end());
    for (const auto& [id, object] : objects)
    {
        if (!object || object->GetAgentHandle())
            continue;
        bool found = false;
        const NiPoint3 t = object->FindVec3Variable(TRANSLATION, found);
        if (!found)
            continue;
        if (cPosition* position = object->FindCellVariable(POSITION))
            *position = collision.PositionAt(t.x, t.y);
        collision.AddGameObject(object);
    }
    platform::CrtSrand(seed);
    if (!ai.IsRunning() && !ai.Initialize())
        return false;
    EventSystemImpl& events = EVENTSYSTEM();
    events.Start(events.GetTime());
    if (!record.empty())
    {
        m_RecordStart = events.GetTime();
        events.OpenRecordFile(record);
    }
    if (!replay.empty())
    {
        std::string bytes = ReadFile(replay);
        // Each record carries the event clock of the frame it was dispatched in. The replay's
        // frames advance the clock by the same float steps from a later start, so a record is
        // moved to the clock of the same frame of the replay: a plain shift would drift by the
        // rounding of the larger times over long runs and lose a frame.
        float recorded = m_RecordStart;
        float replayed = events.GetTime();
        int32_t frames = 0;
        for (size_t at = 20; at + 4 <= bytes.size(); at += sizeof(EventData))
        {
            float time = 0.0f;
            std::memcpy(&time, bytes.data() + at, sizeof time);
            for (; recorded < time && frames < kMaxReplayFrames; ++frames)
            {
                recorded += kFrame;
                replayed += kFrame;
            }
            std::memcpy(bytes.data() + at, &replayed, sizeof replayed);
        }
        std::ofstream(replay + ".moved", std::ios::binary) << bytes;
        events.OpenReplayFile(replay + ".moved");
    }
    return true;
}

std::vector<uint64_t> ScenarioTest::RunDays(int32_t days,
                                            const std::function<void(int64_t)>& everyTick)
{
    std::vector<uint64_t> digests;
    AISystemImpl& ai = AISYSTEM();
    for (int32_t day = 0; day < days; ++day)
    {
        for (int32_t frame = 0; frame < kTicksPerDay; ++frame)
        {
            m_Clock->AdvanceSeconds(kFrame);
            EVENTSYSTEM().Update(kFrame);
            if (everyTick)
                everyTick(ai.GetTickCount());
        }
        digests.push_back(Fnv1a(SaveBytes("day" + std::to_string(day))));
    }
    return digests;
}

std::string ScenarioTest::SaveBytes(const std::string& name)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    save.SetCompression(false);
    const std::string file = name + ".sav";
    if (!save.Save(NarrowToWide(file), NarrowToWide(fs::current_path().string())))
        return std::string();
    return ReadFile((fs::current_path() / file).string());
}

namespace
{
// Live key input is queued as the platform layer queues it (nothing while replaying: the record
// brings it).
void QueueKey(int32_t key, EventType type)
{
    if (EVENTSYSTEM().IsReplaying())
        return;
    EventData event;
    event.type = type;
    event.key = key;
    EVENTSYSTEM().QueueEvent(event);
}
} // namespace

void ScenarioTest::PressKey(int32_t key)
{
    QueueKey(key, evtKeyPress);
}

void ScenarioTest::ReleaseKey(int32_t key)
{
    QueueKey(key, evtKeyRelease);
}

bool ScenarioTest::IsReplaying() const
{
    return EVENTSYSTEM().IsReplaying();
}

void ScenarioTest::PutOnMesh(const std::shared_ptr<GameObject>& actor, bool walkerSize)
{
    if (actor->GetAgentHandle())
        return;
    if (NiPoint3* dimension = actor->FindVec3Variable(DIMENSION); dimension && walkerSize)
        *dimension = NiPoint3(30.0f, 30.0f, 160.0f);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    bool found = false;
    const NiPoint3 t = actor->FindVec3Variable(TRANSLATION, found);
    if (cPosition* position = actor->FindCellVariable(POSITION))
        *position = collision.PositionAt(t.x, t.y);
    collision.AddGameObject(actor);
}

std::shared_ptr<GameObject> ScenarioTest::Object(const std::string& item, size_t index) const
{
    std::map<uint32_t, std::shared_ptr<GameObject>> sorted(GAMEOBJECTMANAGER().GetObjects().begin(),
                                                           GAMEOBJECTMANAGER().GetObjects().end());
    for (const auto& [id, object] : sorted)
        if (object && object->GetName() == item && index-- == 0)
            return object;
    return nullptr;
}

std::vector<std::shared_ptr<GameObject>> ScenarioTest::Actors() const
{
    std::map<uint32_t, std::shared_ptr<GameObject>> sorted(GAMEOBJECTMANAGER().GetObjects().begin(),
                                                           GAMEOBJECTMANAGER().GetObjects().end());
    std::vector<std::shared_ptr<GameObject>> actors;
    for (const auto& [id, object] : sorted)
        if (object && object->GetBoolVariable(ACTOR))
            actors.push_back(object);
    return actors;
}
} // namespace aitest
