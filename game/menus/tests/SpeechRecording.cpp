/*
 * Gives a test a running audio system over a scratch folder of generated waves, with a listener
 * camera that Start adds when there is no master and the destructor takes away along with the
 * folder.
 */
#include "game/menus/tests/SpeechRecording.h"

#include "game/audio/tests/AudioTestSupport.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

namespace menutest
{
struct SpeechRecording::Parts
{
    explicit Parts(const std::filesystem::path& folder) : audio(folder) {}
    audiotest::RecordingAudio audio;
};

SpeechRecording::SpeechRecording()
    : m_Folder(audiotest::ScratchFolder("tamber_menus_audio")),
      m_Parts(std::make_unique<Parts>(m_Folder))
{
}

namespace
{
// The listener's camera: sounds start paused until a master camera places the listener.
constexpr uint32_t kListenerCamera = 0x7fff0001;
} // namespace

SpeechRecording::~SpeechRecording()
{
    // The audio goes down while its folder still exists; the folder is deleted last.
    m_Parts.reset();
    if (GAMEOBJECTMANAGER().ObjectExists(kListenerCamera))
    {
        CAMERASYSTEM().RemoveCamera(kListenerCamera);
        CAMERASYSTEM().SetMaster(m_PreviousMaster);
        GAMEOBJECTMANAGER().DestroyObject(kListenerCamera);
    }
    // With the error_code overload a failed delete does not throw out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_Folder, error);
}

// 22050 samples of 2 bytes a second are 44.1 bytes a millisecond, hence 441 / 10: 1000 ms gives
// 44100, and a fraction is dropped.
void SpeechRecording::AddWave(const std::string& relative, uint32_t milliseconds) const
{
    // 22050 samples of 16 bits a second.
    audiotest::WriteFile(m_Folder / relative, audiotest::Wave(1, milliseconds * 441 / 10));
}

bool SpeechRecording::Start()
{
    if (!CAMERASYSTEM().GetMasterCamera())
    {
        auto camera = std::make_shared<GameObject>();
        camera->SetId(kListenerCamera);
        camera->AddVec3Variable("translation", std::vector<float>{0.0f, 0.0f, 0.0f});
        camera->AddBoolVariable("camera", true);
        GAMEOBJECTMANAGER().AddObject(camera);
        CAMERASYSTEM().AddCamera(camera);
        // Read before the new master replaces it, so that the destructor can put it back.
        m_PreviousMaster = CAMERASYSTEM().GetMaster();
        CAMERASYSTEM().SetMaster(kListenerCamera);
    }
    return AUDIOSYSTEM().Initialize();
}

void SpeechRecording::Advance(uint32_t milliseconds)
{
    m_Parts->audio.runtime.Advance(milliseconds);
}
} // namespace menutest
