/*
 * Builds the world the AI tests run in and puts it back between tests. A global test environment
 * prepares a scratch working folder, the code tables and the fixture objects once for the whole
 * program, while AISystemsTest resets the shared systems around each test. The helpers act on
 * those same process-wide systems, so what they set up lasts until the next reset.
 */
#include "game/ai/tests/AITestSupport.h"
#include "game/graphics/GraphicDataImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedTables.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "platform/win32/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace aitest
{
namespace
{
std::string FixtureFolder()
{
    return std::string(TAMBER_AI_TEST_DIR) + "/fixtures";
}

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in the string's own buffer, so afterwards pattern
        // holds the name of the folder it created.
        std::string pattern = (fs::temp_directory_path() / "tamber_ai_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_Folder = pattern;
        fs::create_directories(m_Folder / "Logging");
        fs::create_directories(m_Folder / "init");
        fs::copy_file(fs::path(FixtureFolder()) / "init" / "distance.ini",
                      m_Folder / "init" / "distance.ini");
        // From here on relative paths land in the scratch folder; ConsoleLog relies on this when
        // it opens "Logging/console.log".
        fs::current_path(m_Folder);

        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimTables::SetUp();
        NeedCodes::SetUpTables();
        NeedTables::SetUp();

        DATA() = ObjectDefinitionStore(FixtureFolder());
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(std::filesystem::current_path(), kSurfaces);
    }
    void TearDown() override
    {
        // The working folder is left before it is deleted, and the error_code overloads store a
        // failure in ec instead of throwing out of the teardown.
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(m_Folder, ec);
    }

private:
    fs::path m_Folder;
};

// The initializer registers the environment during static initialization, before the tests run.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

// Leaves the event system stopped, so a test that needs it running calls StartEvents. A day is one
// tick long afterwards; a test that wants another length must set it after this reset.
void ResetSystems()
{
    ResetAISystem();
    GAMEOBJECTMANAGER().Reset();
    EVENTSYSTEM().Clear();
    EVENTSYSTEM().Stop();
    AISYSTEM().SetGameSpeed(1);
    AISYSTEM().SetSecondsPerTick(0.04f);
    AISYSTEM().SetTickCount(0);
    GLOBALDATE().SetTicksPerDay(1);
    GLOBALDATE().SetDate(1, 1, 2000);
    XMLDOCUMENT().ClearFileBuffer();
}
} // namespace

std::shared_ptr<GameObject> MakeObject(uint32_t id)
{
    auto object = std::make_shared<GameObject>();
    object->SetId(id);
    GAMEOBJECTMANAGER().AddObject(object);
    return object;
}

std::string ConsoleLog()
{
    std::ifstream in("Logging/console.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

XmlDocument& NewSaveDocument()
{
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    save.StartSections(false);
    return save.GetDocument();
}

bool RecordingController::LoadSettings()
{
    ++settingsLoads;
    return true;
}

bool RecordingController::OnObjectAdded(const ObjectPtr& object)
{
    added.push_back(object->GetId());
    return true;
}

bool RecordingController::OnObjectRemoved(const ObjectPtr& object)
{
    removed.push_back(object->GetId());
    return true;
}

// The id is recorded before the hook runs, and without a hook the result is false.
bool RecordingController::OnEvent(const ObjectPtr& object, const EventData&)
{
    events.push_back(object->GetId());
    return onEvent ? onEvent(object) : false;
}

void RecordingController::UpdateObject(const ObjectPtr& object)
{
    updated.push_back(object->GetId());
    if (onUpdate)
        onUpdate(object);
}

// A system that is already running is not initialized again, only stopped.
void ResetAISystem()
{
    AISystemImpl& ai = AISYSTEM();
    if (!ai.IsRunning())
        ai.Initialize();
    ai.Stop();
}

void StartEvents()
{
    EVENTSYSTEM().Start(EVENTSYSTEM().GetTime());
}

void AISystemsTest::SetUp()
{
    ResetSystems();
}

void AISystemsTest::TearDown()
{
    ResetSystems();
}
} // namespace aitest
