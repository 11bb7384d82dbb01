/*
 * Prepares the process once for the whole run and the global systems anew for each test. The
 * global environment sets up the working folder, headless message boxes and name tables before the
 * first test and removes the folder after the last. The fixture empties the audio folder and logs
 * and then puts the recording runtimes in place, but leaves the audio system down: a test adds its
 * files first and then calls Start.
 */
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "platform/win32/MessageBox.h"

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace audiotest
{
namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WorkFolder();
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
    }
    void TearDown() override
    {
        // The process leaves the folder before deleting it, as some systems refuse to remove a
        // current directory. The error code keeps a failed clean-up from throwing.
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};

// Registered during static initialisation, so it is in place before the tests run. The test
// framework owns the object and deletes it.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

const fs::path& WorkFolder()
{
    // The first call creates the folder and makes it the working folder; later calls just return
    // the path.
    static const fs::path folder = []
    {
        fs::path path = ScratchFolder("tamber_audio");
        fs::create_directories(path / "Logging");
        fs::current_path(path);
        return path;
    }();
    return folder;
}

std::string LogText(const std::string& file)
{
    std::ifstream in(WorkFolder() / "Logging" / file, std::ios::binary);
    // A file that failed to open gives an empty range and so an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ClearLogs()
{
    for (const char* file : {"console.log", "debug.log", "error.log", "profile.log"})
        std::ofstream(WorkFolder() / "Logging" / file, std::ios::trunc);
}

void AudioTest::SetUp()
{
    audioFolder = WorkFolder() / "audio";
    // Files of the previous test would otherwise be indexed in this one.
    fs::remove_all(audioFolder);
    fs::create_directories(audioFolder);
    ClearLogs();
    platform::ClearShownMessageBoxes();
    EVENTSYSTEM().Clear();
    AISYSTEM().SetGameSpeed(1);
    audio = std::make_unique<RecordingAudio>(audioFolder);
}

void AudioTest::TearDown()
{
    // The audio system shuts down while the game objects and the event system are still filled. A
    // fixture that has already reset it can still call this.
    audio.reset();
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    EVENTSYSTEM().Clear();
    AISYSTEM().SetGameSpeed(1);
    platform::ClearQuitRequest();
}

void AudioTest::AddFile(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    WriteFile(audioFolder / relative, bytes);
}

bool AudioTest::Start()
{
    return AUDIOSYSTEM().Initialize();
}

std::shared_ptr<GameObject> AudioTest::MakeObject(uint32_t id, float x, float y, float z)
{
    auto object = std::make_shared<GameObject>();
    object->SetId(id);
    object->AddVec3Variable("translation", std::vector<float>{x, y, z});
    GAMEOBJECTMANAGER().AddObject(object);
    return object;
}

void AudioTest::PlaceCamera(float x, float y, float z)
{
    // Uses id 900, so a test's own objects need other ids.
    auto camera = MakeObject(900, x, y, z);
    camera->AddBoolVariable("camera", true);
    CAMERASYSTEM().AddCamera(camera);
    CAMERASYSTEM().SetMaster(900);
}

void AudioTest::Tick()
{
    // The camera task comes first, so that the sounds are updated against the current listener
    // position. Ended one-shot sounds need UpdateOneShotSounds, which a test calls itself.
    AUDIOSYSTEM().UpdateMusicAndCam(EventData{});
    AUDIOSYSTEM().UpdateAllSounds(EventData{});
}
} // namespace audiotest
