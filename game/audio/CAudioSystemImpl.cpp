/*
 * Keeps a registry of playable sounds under integer ids and maps them onto a limited set of 3D
 * voices that follow game objects, next to a music player and a few preloaded slots. Callers
 * create a sound, get an id and pass that id back; an id that no longer resolves makes the call do
 * nothing or return a zero value. Looping object sounds that are out of range or find no voice
 * wait in a pending list, and three timer handlers move them in and out of voices, place the
 * listener at the camera, drive the music and destroy finished one-shots. Initialize needs the
 * window handle and the audio folders first, and Shutdown undoes it so that it can run again.
 */
#include "game/audio/CAudioSystemImpl.h"

#include "engine/main/NiCamera.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/audio/CSound.h"
#include "game/audio/MusicGraph.h"
#include "game/audio/SoundFileIndex.h"
#include "game/data/LogFiles.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/shell/Application.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "platform/dsound/DSound.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Random.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <numbers>

TAMBER_DEFINE_SYSTEM(AUDIOSYSTEM, CAudioSystemImpl)

using namespace platform;

// The three volumes are whole percentages from 0 to 100 and are multiplied by 0.01 where they are
// used. Being static, they survive Shutdown and a new Initialize. They start at 0, and
// UpdateAllSounds does no work while s_SoundVolume is 0, so the volumes must be set before object
// sounds can be heard.
uint32_t CAudioSystemImpl::s_MusicVolume = 0;
uint32_t CAudioSystemImpl::s_SoundVolume = 0;
uint32_t CAudioSystemImpl::s_SpeechVolume = 0;
// Register increments this before use, so the first id is 1 and 0 is free to mean "no sound".
// Shutdown does not set it back, so an old id kept somewhere does not suddenly name a newer sound.
int32_t CAudioSystemImpl::s_SoundIdCounter = 0;

namespace
{
constexpr char kSection[] = "audiosys";
constexpr char16_t kSource[] = u"Source\\Audio";
constexpr char kUpdateMusicAndCam[] = "CAudioSystemImpl::UpdateMusicAndCam";
constexpr char kUpdateAllSounds[] = "CAudioSystemImpl::UpdateAllSounds";
constexpr char kUpdateOneShotSounds[] = "CAudioSystemImpl::UpdateOneShotSounds";
constexpr uint32_t kMusicNotifyMessage = 0x8001;

// The position in this list is the slot index, and each name is also the file name that
// LoadSoundSlots looks up in the "sound" folder. A new slot needs its name at the matching
// position: a missing one would be a null pointer, which cannot be turned into a std::string.
const char* const kSlotNames[SOUNDSLOT_COUNT] = {
    "rain",   "storm", "thunder",     "thunderaggressive", "waterfall",  "birds1",
    "birds2", "photo", "buildobject", "buildplant",        "mouseclick",
};

void Debug(uint32_t line, std::u16string_view text)
{
    LOGFILES().m_File = kSource;
    LOGFILES().m_Line = line;
    LOGFILES().LogDebug(false, text);
}

// The fraction is cut off, not rounded: 0.758 gives 75 and anything below 0.01 gives 0, which the
// update code treats as switched off. Input outside 0 to 1 is clamped first, so the cast to
// unsigned cannot see a negative value.
uint32_t Percent(float volume)
{
    const float clamped = std::clamp(volume, 0.0f, 1.0f);
    return static_cast<uint32_t>(clamped * 100.0f);
}

float FloatOr(const GameObject& object, int32_t id, float fallback)
{
    bool found = false;
    const float& value = object.FindFloatVariable(id, found);
    return found ? value : fallback;
}

// An object without the variable yields the origin, so one that lacks TRANSLATION is measured and
// played as if it stood at (0, 0, 0).
NiPoint3 Vec3Of(const GameObject& object, int32_t id)
{
    bool found = false;
    const NiPoint3& value = object.FindVec3Variable(id, found);
    return found ? value : NiPoint3(0.0f, 0.0f, 0.0f);
}

// Per animation code, the variable id of the string variable "sound<name>" (-1 where the code
// has no name). Built from the animation name table once it is filled.
const std::vector<int32_t>& SoundVariableTable()
{
    // The table stays empty, and is tried again on the next call, until the animation names exist.
    // Once filled it is not rebuilt, so names added later get no sound variable.
    static std::vector<int32_t> table;
    if (table.empty() && AnimCodes::GetCount() > 0)
    {
        SymbolTable& symbols = SYMBOLTABLE();
        table.assign(AnimCodes::kTableSize, -1);
        for (int32_t code = 0; code < AnimCodes::kTableSize; ++code)
            if (const char* name = AnimCodes::GetName(code))
            {
                std::string variable = std::string("sound") + name;
                // The variable names are lower case, so a code named "Walk" would look for
                // "soundwalk". The cast to unsigned char is needed because tolower is undefined
                // for negative char values.
                for (char& c : variable)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                table[code] = symbols.GetOrAddId(variable);
            }
    }
    return table;
}

// The master camera's world position, viewing direction and up vector.
bool MasterCameraFrame(NiPoint3& position, NiPoint3& direction, NiPoint3& up)
{
    // Without a master camera the three outputs are left untouched, so callers must check the
    // result before they use them.
    const NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    if (!camera)
        return false;
    position = camera->GetWorldLocation();
    direction = camera->GetWorldDirection();
    up = camera->GetWorldUpVector();
    return true;
}
} // namespace

CAudioSystemImpl::CAudioSystemImpl() = default;

CAudioSystemImpl::~CAudioSystemImpl()
{
    // Shutdown copes with running twice or after a failed start: pointers are nulled once released
    // and the handlers are unregistered under a flag.
    Shutdown();
}

// The list must be filled before Initialize, which refuses to start while it is empty. Living
// inside the function, it is built on first use and can be filled before any audio system object
// exists.
std::vector<std::string>& CAudioSystemImpl::AudioFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

// Converts a linear volume to DirectSound's hundredths of a decibel, where 0 is full and -10000 is
// silent. Volume 1 gives 0. For 0.5, a is 0.5946, x is about -8871.2, and the result is -10000 +
// 8871 = -1129.
int32_t CAudioSystemImpl::VolumeToAttenuation(float volume)
{
    if (volume <= 0.0001f)
        return DSBVOLUME_MIN;
    const double a = std::pow(static_cast<double>(volume), 0.75);
    const double x = -10000.0 * std::log(100.0 * a) / std::log(100.0);
    // The formula reaches -10000 at a volume of about 0.00215. At 0.001, x is +1250 and the raw
    // result -11250, which the clamp below turns into -10000. Volumes above 1 are cut to 0 at the
    // other end.
    const double result = -10000.0 - std::trunc(x);
    // Volumes just above the silent limit would give figures below the device's minimum, which
    // it refuses (keeping the previous, louder volume): they are silence.
    return static_cast<int32_t>(std::clamp(result, -10000.0, 0.0));
}

// Inverts VolumeToAttenuation, apart from what truncation and clamping lost: 0 gives 1, -5000
// gives a linear 0.1 and so about 0.046. The silent value -10000 comes back as about 0.002, not 0,
// so do not test the result for exact silence.
float CAudioSystemImpl::AttenuationToVolume(int32_t attenuation)
{
    const double linear = std::exp(std::log(100.0) * (attenuation + 10000) / 10000.0) / 100.0;
    return static_cast<float>(std::pow(linear, 4.0 / 3.0));
}

// ---- core ------------------------------------------------------------------------------------

bool CAudioSystemImpl::Initialize()
{
    if (m_Initialized)
        return true;
    // Both are preconditions supplied from outside. Nothing has been created at this point, so the
    // caller can simply try again later.
    if (!shell::PublishedWindowHandle() || AudioFolders().empty())
        return false;
    m_FileIndex = std::make_unique<SoundFileIndex>(AudioFolders());
    m_FileIndex->Build();
    // The sound device comes before the music graph, the reverse of the order in which Shutdown
    // releases them. A failure in either step has already run Shutdown by the time it returns
    // here, so the file index is gone as well.
    if (!InitSound())
    {
        Debug(129, u"Can't create AudioDevice (DirectAudio)!");
        return false;
    }
    if (!InitMusic())
    {
        Debug(135, u"Can't create AudioDevice (DirectShow)!");
        return false;
    }
    EventSystemImpl& events = EVENTSYSTEM();
    // The handlers capture this, so they have to be unregistered before the object dies;
    // m_TasksRegistered tells Shutdown that there is something to remove.
    events.RegisterHandler(
        kUpdateMusicAndCam, [this](EventData e) { return UpdateMusicAndCam(e); }, evtTimer, 0, 0, 1,
        3);
    events.RegisterHandler(
        kUpdateAllSounds, [this](EventData e) { return UpdateAllSounds(e); }, evtTimer, 0, 0, 1, 0);
    events.RegisterHandler(
        kUpdateOneShotSounds, [this](EventData e) { return UpdateOneShotSounds(e); }, evtTimer, 0,
        0, 13, 3);
    m_TasksRegistered = true;
    CreateVoices(m_VoiceCount);
    // This must be set before LoadSoundSlots, because CreateSound returns 0 while the system is
    // not initialised and the slots would all stay empty.
    m_Initialized = true;
    if (const SoundFileIndex::NameMap* music = m_FileIndex->GetFolder("music"))
        for (const auto& [name, entry] : *music)
            m_MusicList.push_back(name);
    LoadSoundSlots();
    return true;
}

bool CAudioSystemImpl::InitSound()
{
    DirectSoundCreate8(nullptr, &m_Device, nullptr);
    if (!m_Device)
        return false;
    bool ok =
        !DSFailed(m_Device->SetCooperativeLevel(shell::PublishedWindowHandle(), DSSCL_PRIORITY));
    if (ok)
    {
        // DirectSound hands out the 3D listener through the primary buffer, which must be created
        // with DSBCAPS_CTRL3D for that. The listener holds its own reference, so the primary
        // buffer can be released right after the query.
        DSBUFFERDESC desc{};
        desc.dwSize = kDSBufferDescSize;
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        desc.guid3DAlgorithm = DS3DALG_DEFAULT;
        IDirectSoundBuffer* primary = nullptr;
        ok = !DSFailed(m_Device->CreateSoundBuffer(&desc, &primary, nullptr)) && primary;
        if (ok)
            ok = !DSFailed(primary->QueryInterface(DSInterface::Listener3D,
                                                   reinterpret_cast<void**>(&m_Listener))) &&
                 m_Listener;
        if (primary)
            primary->Release();
    }
    if (!ok)
        Shutdown();
    return ok;
}

bool CAudioSystemImpl::InitMusic()
{
    // A graph that cannot be made releases the sound device too, as a missing control does:
    // nothing stays open on an audio system that is not initialised.
    m_MusicGraph = MusicGraph::Create();
    if (!m_MusicGraph || !m_MusicGraph->HasMediaControl() || !m_MusicGraph->HasMediaSeeking() ||
        !m_MusicGraph->HasMediaEvent() || !m_MusicGraph->HasBasicAudio())
    {
        Shutdown();
        return false;
    }
    m_MusicGraph->SetNotifyWindow(shell::PublishedWindowHandle(), kMusicNotifyMessage);
    return true;
}

// Brings every part back to the state before Initialize, in an order that respects ownership:
// sound buffers first, then the music graph, then the listener and the device. It also serves as
// the cleanup of a half-finished start, so each step must accept parts that were not created.
void CAudioSystemImpl::Shutdown()
{
    ReleaseAllSounds();
    // Mode 3 survives a shutdown, so UpdateMusicAndCam can carry on with it after the next
    // Initialize; other modes fall back to 0, which starts no track.
    if (m_MusicMode != 3)
        m_MusicMode = 0;
    // State 4 is the fade-out state. Together with m_FadeStartPending below, it makes the first
    // update after a new start begin a fade that ends in StopMusic.
    m_MusicState = 4;
    m_FileIndex.reset();
    // The music player streams on the device's context: it goes first.
    m_MusicGraph.reset();
    if (m_Listener)
        m_Listener->Release();
    m_Listener = nullptr;
    if (m_Device)
        m_Device->Release();
    m_Device = nullptr;
    if (m_TasksRegistered)
    {
        EVENTSYSTEM().UnregisterHandler(kUpdateMusicAndCam, evtTimer);
        EVENTSYSTEM().UnregisterHandler(kUpdateAllSounds, evtTimer);
        EVENTSYSTEM().UnregisterHandler(kUpdateOneShotSounds, evtTimer);
        m_TasksRegistered = false;
    }
    m_MusicList.clear();
    m_MusicIndex = 0;
    std::fill(std::begin(m_Slots), std::end(m_Slots), 0);
    m_HeightScaledMusic = false;
    m_ListenerKnown = false;
    m_Paused = false;
    m_WasPaused = false;
    m_Initialized = false;
    m_FirstFadeFrame = false;
    m_FadeStartPending = true;
}

// Destroying the registry entries invalidates every CSound pointer handed out, while ids kept
// elsewhere, such as in m_Slots, simply stop resolving. It also leaves no voices at all, so
// FindFreeVoice returns -1 until CreateVoices has run again.
void CAudioSystemImpl::ReleaseAllSounds()
{
    m_Sounds.clear();
    m_ObjectSounds.clear();
    m_OneShots.clear();
    m_DuckingActive = false;
    m_Voices.clear();
    m_Pending.clear();
}

// Clears the per-game content while the device, the music graph and the handlers stay alive. The
// slot sounds were released with the others and have to be loaded again at the end.
void CAudioSystemImpl::ResetAll()
{
    ReleaseAllSounds();
    CreateVoices(m_VoiceCount);
    m_ObjectSounds.clear();
    m_MusicList.clear();
    // A position far outside keeps objects out of hearing range until the camera has been read,
    // and m_ListenerKnown makes StartSound fetch the camera first.
    m_ListenerPosition = NiPoint3(-100000.0f, -100000.0f, -100000.0f);
    m_ListenerKnown = false;
    m_MusicIndex = 0;
    LoadSoundSlots();
}

// Applies the volume to each registered sound at once and replaces volumes set one by one. New
// sounds pick up the stored percentage in Register.
void CAudioSystemImpl::SetSoundVolume(float volume)
{
    s_SoundVolume = Percent(volume);
    const int32_t attenuation = VolumeToAttenuation(volume);
    for (auto& [id, sound] : m_Sounds)
    {
        sound->SetAudible(volume > 0.0f);
        sound->SetVolume(attenuation);
        // At volume 0 the looping sounds are stopped and, if they held a voice, moved to the
        // pending list. UpdateAllSounds leaves that list alone while the volume is 0, so the loops
        // come back once it is raised.
        if (volume <= 0.0f && sound->IsLooping())
        {
            sound->Stop();
            for (Voice& voice : m_Voices)
                if (voice.sound == id)
                {
                    // The object id is copied out first because clearing the voice would wipe it
                    // before it could be queued.
                    const uint32_t object = voice.objectId;
                    voice = Voice{};
                    QueuePendingSound(object, id);
                }
        }
    }
}

void CAudioSystemImpl::SetMusicVolume(float volume)
{
    if (!m_MusicGraph || !m_MusicGraph->HasBasicAudio())
        return;
    s_MusicVolume = Percent(volume);
    ApplyMusicVolume(volume);
}

void CAudioSystemImpl::SetSpeechVolume(float volume)
{
    s_SpeechVolume = Percent(volume);
    // A speech sound that is already playing changes at once; later ones read s_SpeechVolume when
    // PlaySoundFile starts them.
    if (CSound* speech = GetSound(m_ExclusiveSound); speech && speech->IsPlaying())
        speech->SetVolume(VolumeToAttenuation(volume));
}

// Game speed 0 counts as paused. Sounds are touched just on the change from one state to the
// other, so calling this on each tick neither stops nor resumes anything twice.
bool CAudioSystemImpl::UpdatePauseState()
{
    m_Paused = AISYSTEM().GetGameSpeed() == 0;
    if (m_Paused == m_WasPaused)
        return m_Paused;
    if (m_Paused)
    {
        for (Voice& voice : m_Voices)
        {
            // Looping sounds are stopped and queued, so UpdateAllSounds finds them a voice again
            // after the pause. Other sounds merely lose their voice and are not stopped here. All
            // voices are empty afterwards.
            CSound* sound = GetSound(voice.sound);
            if (sound && sound->IsLooping())
            {
                sound->Stop();
                QueuePendingSound(voice.objectId, voice.sound);
            }
            voice = Voice{};
        }
    }
    else
    {
        // One-shot sounds started during the pause were made paused: they play now, so the
        // music does not stay turned down.
        for (int32_t id : m_OneShots)
            if (CSound* sound = GetSound(id); sound && sound->IsPaused())
                sound->Pause(false);
    }
    // Slot sounds hold no voice and are not in the pending list, so their loops are paused and
    // resumed directly, in both directions.
    for (int32_t id : m_Slots)
        if (CSound* sound = GetSound(id); sound && sound->IsLooping())
            sound->Pause(m_Paused);
    m_WasPaused = m_Paused;
    return m_Paused;
}

int32_t CAudioSystemImpl::GetMemoryUsage() const
{
    // The sum is built in 64 bits and capped, so a large number of samples cannot turn the 32-bit
    // result negative.
    int64_t total = 376 + 8 * static_cast<int64_t>(m_Sounds.size());
    for (const auto& [id, sound] : m_Sounds)
        total += sound->GetMemoryUsage();
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// Works out the music volume anew on each tick from the stored percentage, so fade and camera
// height scale a fresh value and do not build up. StartSound also calls it directly to get a first
// listener position.
bool CAudioSystemImpl::UpdateMusicAndCam(EventData)
{
    if (!m_Initialized)
        return false;
    float volume = static_cast<float>(s_MusicVolume) * 0.01f;
    if (m_MusicState == 4)
    {
        // The fade begins over two ticks: this one notes the time and leaves the volume as it is,
        // the next one starts to lower it.
        if (m_FadeStartPending)
        {
            m_FadeStartPending = false;
            m_FirstFadeFrame = true;
            m_FadeStart = TimeGetTime();
        }
        else
        {
            const float elapsed = static_cast<float>(TimeGetTime() - m_FadeStart) / 1000.0f;
            // The factor falls in a straight line from 1 to 0. With a fade time of 2 seconds and
            // 0.5 seconds elapsed it is 0.75, so music at 80 percent plays at 0.6. At 0.01 or less
            // the music is stopped.
            const float factor = std::max(0.0f, 1.0f - std::min(1.0f, elapsed / m_FadeTime));
            if (m_FirstFadeFrame)
            {
                // The first fade frame came later than the whole fade (a long load): the fade
                // starts again instead of cutting the music off.
                if (elapsed > m_FadeTime)
                    m_FadeStartPending = true;
                m_FirstFadeFrame = false;
            }
            if (!m_FadeStartPending)
            {
                if (factor > 0.01f)
                    volume *= factor;
                else
                {
                    StopMusic(false);
                    m_FadeStartPending = true;
                }
            }
        }
    }
    // The state is read again after the fade branch, so if StopMusic above has left state 0, the
    // next track starts in this same tick without a gap.
    if (m_MusicState == 0)
    {
        switch (m_MusicMode)
        {
        case 1:
        case 2:
            if (!PlayMusic(false, m_MusicMode == 2, NextMusicIndex()))
                StopMusic(false);
            break;
        case 3:
            if (!PlayMusic(false, true, 0))
                FadeOutForNextTrack();
            break;
        default:
            break;
        }
    }
    // The listener update must stay the first operand: && stops at the first false one, and the 3D
    // sounds need the camera position even when the music is silent or not scaled by height.
    if (UpdateListenerFromCamera() && s_MusicVolume > 0 && m_HeightScaledMusic)
        volume *= HeightFactor(m_ListenerPosition.z, 1500.0f, 3000.0f);
    ApplyMusicVolume(volume);
    return false;
}

bool CAudioSystemImpl::UpdateListenerFromCamera()
{
    NiPoint3 position, direction, up;
    if (!MasterCameraFrame(position, direction, up))
        return false;
    m_ListenerPosition = position;
    m_ListenerKnown = true;
    // The z of both directions is flipped while the position is passed on unchanged. The values
    // are deferred and take effect with CommitListener at the end of UpdateAllSounds.
    SetListenerOrientation(NiPoint3(direction.x, direction.y, -direction.z),
                           NiPoint3(up.x, up.y, -up.z), false);
    SetListenerPosition(position, false);
    return true;
}

// Runs in two passes. The first moves pending loops whose object is in range into free voices,
// still paused; the second places each voice in 3D, unpauses it, or takes the voice away when the
// object is out of range or gone.
bool CAudioSystemImpl::UpdateAllSounds(EventData)
{
    if (!m_Initialized || s_SoundVolume == 0 || UpdatePauseState())
        return false;
    for (auto it = m_Pending.begin(); it != m_Pending.end();)
    {
        std::shared_ptr<GameObject> object = FindObject(it->objectId);
        CSound* sound = GetSound(it->sound);
        // A request whose object or sound no longer exists can never be played and is dropped. One
        // that is just out of range or finds no voice stays in the list for the next tick.
        if (!object || !sound)
        {
            it = m_Pending.erase(it);
            continue;
        }
        const int32_t free = IsAudible(*object, m_ListenerPosition) ? FindFreeVoice() : -1;
        if (free < 0)
        {
            ++it;
            continue;
        }
        m_Voices[free] = *it;
        // Starting it paused marks the voice as busy for FindFreeVoice, so the next request in
        // this loop gets another one, and nothing is heard before the position has been set.
        sound->Play(true, true); // started by the voice pass below
        it = m_Pending.erase(it);
    }
    for (Voice& voice : m_Voices)
    {
        if (voice.sound == 0)
            continue;
        CSound* sound = GetSound(voice.sound);
        if (!sound)
        {
            voice = Voice{};
            continue;
        }
        std::shared_ptr<GameObject> object = FindObject(voice.objectId);
        if (object && IsAudible(*object, m_ListenerPosition))
        {
            // This has to come before UpdateVoice3D, which ignores sounds that are not marked
            // audible.
            sound->SetAudible(true);
            UpdateVoice3D(object.get(), voice);
            if (sound->IsPaused())
                sound->Pause(false);
            continue;
        }
        if (object)
            sound->SetAudible(false);
        // A loop goes back to the pending list and returns when the object is in range again. If
        // the object no longer exists, it is queued once more and the first pass of the next tick
        // drops it. A one-shot just loses its voice.
        if (sound->IsLooping())
        {
            sound->Stop();
            QueuePendingSound(voice.objectId, voice.sound);
        }
        voice = Voice{};
    }
    // DirectSound applies all deferred 3D settings in one step here, so the listener and the
    // sources move together. It must therefore follow both passes.
    if (!m_Paused)
        CommitListener();
    return false;
}

bool CAudioSystemImpl::UpdateOneShotSounds(EventData)
{
    if (!m_Initialized || m_OneShots.empty())
        return false;
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        CSound* sound = GetSound(*it);
        // A paused sound counts as alive, since one-shots begun during a game pause are waiting to
        // be heard. Those that have ended are destroyed here, which is what keeps PlaySoundFile
        // from filling the registry.
        if (*it != 0 && sound && (sound->IsPaused() || sound->IsPlaying()))
        {
            ++it;
            continue;
        }
        DestroySound(*it);
        it = m_OneShots.erase(it);
    }
    if (m_OneShots.empty())
        m_DuckingActive = false;
    return false;
}

// ---- sound files and the registry --------------------------------------------------------------

bool CAudioSystemImpl::IsSoundFileKnown(const std::string& name, const std::string& folder) const
{
    return m_FileIndex && m_FileIndex->Lookup(name, folder);
}

std::string CAudioSystemImpl::ResolveSoundPath(const std::string& name,
                                               const std::string& folder) const
{
    const SoundFileIndex::Entry* entry = m_FileIndex ? m_FileIndex->Lookup(name, folder) : nullptr;
    return entry ? entry->path : std::string();
}

// Compares full paths, as sounds are registered under the path the index gave and not under the
// short name. Several sounds can share a file; the first one met is returned, and 0 if there is
// none.
int32_t CAudioSystemImpl::FindSoundByFile(const std::string& name, const std::string& folder) const
{
    const std::string path = ResolveSoundPath(name, folder);
    if (path.empty())
        return 0;
    for (const auto& [id, sound] : m_Sounds)
        if (sound->GetName() == path)
            return id;
    return 0;
}

int32_t CAudioSystemImpl::Register(std::unique_ptr<CSound> sound)
{
    const int32_t id = ++s_SoundIdCounter;
    sound->SetId(id);
    sound->SetVolume(VolumeToAttenuation(s_SoundVolume * 0.01f));
    m_Sounds[id] = std::move(sound);
    return id;
}

// Returns a new id on each success, even for a file that is already loaded, so each caller can
// destroy its own sound. It reuses the sample memory of a matching sound where it can and loads
// the file otherwise; 0 means failure.
int32_t CAudioSystemImpl::CreateSound(const std::string& name, const std::string& folder,
                                      int32_t flags)
{
    if (!m_Initialized || !m_FileIndex)
        return 0;
    const SoundFileIndex::Entry* entry = m_FileIndex->Lookup(name, folder);
    if (!entry)
        return 0;
    auto sound = std::make_unique<CSound>(m_Device);
    // DirectSound cannot duplicate buffers made with effects, so these are loaded from the file
    // each time.
    if (!(flags & SOUNDFLAG_FX))
    {
        // Only a sound made with the same flags shares its samples: a duplicate keeps the
        // capabilities of its original, so a 3D request after a 2D load would stay silent.
        for (const auto& [id, existing] : m_Sounds)
        {
            if (existing->GetName() != entry->path || existing->GetCreationFlags() != flags)
                continue;
            IDirectSoundBuffer* duplicate = nullptr;
            // A failed duplicate is no error: the search goes on, and if no other sound fits, the
            // file is loaded below. A missing 3D interface, by contrast, ends the whole request
            // with 0.
            if (DSFailed(m_Device->DuplicateSoundBuffer(existing->GetBuffer(), &duplicate)) ||
                !duplicate)
                continue;
            IDirectSound3DBuffer* buffer3D = nullptr;
            if (flags & SOUNDFLAG_3D)
            {
                if (DSFailed(duplicate->QueryInterface(DSInterface::Buffer3D,
                                                       reinterpret_cast<void**>(&buffer3D))) ||
                    !buffer3D)
                {
                    Debug(1071, u"3D SoundBuffer couldn't be created!");
                    duplicate->Release();
                    return 0;
                }
            }
            sound->Adopt(duplicate, buffer3D, entry->path, existing->GetCreationFlags());
            // Register inserts into the map being walked, which is fine because the function
            // returns at once.
            return Register(std::move(sound));
        }
    }
    if (!sound->Load(entry->path, flags))
        return 0;
    return Register(std::move(sound));
}

void CAudioSystemImpl::RemoveVoicesOf(int32_t id)
{
    for (Voice& voice : m_Voices)
        if (voice.sound == id)
            voice = Voice{};
    std::erase_if(m_Pending, [id](const Voice& request) { return request.sound == id; });
}

// References in the voices and the pending list go first, so no later tick works with the id.
// Pointers from GetSound are invalid after this; ids left in slots or object records just resolve
// to null.
void CAudioSystemImpl::DestroySound(int32_t id)
{
    auto it = m_Sounds.find(id);
    if (id == 0 || it == m_Sounds.end())
        return;
    RemoveVoicesOf(id);
    it->second->Stop();
    m_Sounds.erase(it);
}

// The registry keeps ownership. The pointer is good until the sound is destroyed or all sounds are
// released, so keep the id and not the pointer between ticks.
CSound* CAudioSystemImpl::GetSound(int32_t id) const
{
    if (id == 0)
        return nullptr;
    auto it = m_Sounds.find(id);
    return it == m_Sounds.end() ? nullptr : it->second.get();
}

void CAudioSystemImpl::StopSound(int32_t id)
{
    CSound* sound = GetSound(id);
    if (!sound)
        return;
    // Without this, UpdateAllSounds would start a waiting loop again after it was stopped. One
    // removal is enough, because QueuePendingSound accepts a sound a single time.
    auto it = std::find_if(m_Pending.begin(), m_Pending.end(),
                           [id](const Voice& request) { return request.sound == id; });
    if (it != m_Pending.end())
        m_Pending.erase(it);
    sound->Stop();
}

bool CAudioSystemImpl::IsSoundPlaying(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound && sound->IsPlaying();
}

void CAudioSystemImpl::PauseSound(int32_t id, bool pause)
{
    if (CSound* sound = GetSound(id))
        sound->Pause(pause);
}

void CAudioSystemImpl::SetSoundCursor(int32_t id, uint32_t offset)
{
    if (CSound* sound = GetSound(id))
        sound->SetCurrentPosition(offset);
}

// Sets this sound's volume on its own, without multiplying it by the general effect volume; the
// next SetSoundVolume overwrites it.
void CAudioSystemImpl::SetSoundVolumeById(int32_t id, float volume)
{
    if (CSound* sound = GetSound(id))
        sound->SetVolume(VolumeToAttenuation(volume));
}

float CAudioSystemImpl::GetSoundVolumeById(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? AttenuationToVolume(sound->GetVolume()) : 0.0f;
}

void CAudioSystemImpl::SetSoundFrequency(int32_t id, uint32_t hz)
{
    if (CSound* sound = GetSound(id))
        sound->SetFrequency(hz);
}

uint32_t CAudioSystemImpl::GetSoundFrequency(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? sound->GetFrequency() : 0;
}

void CAudioSystemImpl::SetSoundPan(int32_t id, int32_t pan)
{
    if (CSound* sound = GetSound(id))
        sound->SetPan(pan);
}

int32_t CAudioSystemImpl::GetSoundPan(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? sound->GetPan() : 0;
}

int32_t CAudioSystemImpl::GetSoundFlags(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? sound->GetCreationFlags() : 0;
}

void CAudioSystemImpl::SetSoundMinDistance(int32_t id, float distance, bool immediate)
{
    if (CSound* sound = GetSound(id))
        sound->SetMinDistance(distance, immediate);
}

void CAudioSystemImpl::SetSoundMaxDistance(int32_t id, float distance, bool immediate)
{
    if (CSound* sound = GetSound(id))
        sound->SetMaxDistance(distance, immediate);
}

float CAudioSystemImpl::GetSoundMinDistance(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? sound->GetMinDistance() : 0.0f;
}

float CAudioSystemImpl::GetSoundMaxDistance(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? sound->GetMaxDistance() : 0.0f;
}

void CAudioSystemImpl::SetSoundPosition(int32_t id, const NiPoint3& position, bool immediate)
{
    if (CSound* sound = GetSound(id))
        sound->SetPosition(position, immediate);
}

void CAudioSystemImpl::SetSoundVelocity(int32_t id, const NiPoint3& velocity, bool immediate)
{
    if (CSound* sound = GetSound(id))
        sound->SetVelocity(velocity, immediate);
}

NiPoint3 CAudioSystemImpl::GetSoundPosition(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? sound->GetPosition() : NiPoint3(0.0f, 0.0f, 0.0f);
}

NiPoint3 CAudioSystemImpl::GetSoundVelocity(int32_t id) const
{
    const CSound* sound = GetSound(id);
    return sound ? sound->GetVelocity() : NiPoint3(0.0f, 0.0f, 0.0f);
}

void CAudioSystemImpl::StartSoundById(int32_t id, bool loop, bool ignorePause)
{
    if (CSound* sound = GetSound(id))
        StartSound(sound, loop, ignorePause);
}

// ---- 3D voices, listener and object sounds ------------------------------------------------------

std::shared_ptr<GameObject> CAudioSystemImpl::FindObject(uint32_t objectId) const
{
    std::shared_ptr<GameObject> object;
    if (objectId == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(objectId, object))
        return nullptr;
    return object;
}

// Discards the current assignments without stopping their sounds. A negative count gives no
// voices.
void CAudioSystemImpl::CreateVoices(int32_t count)
{
    m_Voices.assign(static_cast<size_t>(std::max(count, 0)), Voice{});
}

// Holds at most one request per object and one per sound. If either already waits, the new request
// is dropped, so an object with one loop pending cannot queue a second.
void CAudioSystemImpl::QueuePendingSound(uint32_t objectId, int32_t sound)
{
    for (const Voice& request : m_Pending)
        if (request.objectId == objectId || request.sound == sound)
            return;
    m_Pending.push_back(Voice{sound, objectId});
}

// A voice whose sound has ended is free even though its entry is still filled in; a paused one is
// taken. Returns -1 when all are busy.
int32_t CAudioSystemImpl::FindFreeVoice() const
{
    for (size_t i = 0; i < m_Voices.size(); ++i)
    {
        const CSound* sound = GetSound(m_Voices[i].sound);
        if (!sound || (!sound->IsPaused() && !sound->IsPlaying()))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The limit itself is outside: with a maximum of 100, an object offset by (60, 80, 0) is exactly
// 100 away and not audible. The object's own SOUNDMAXDISTANCE replaces the default.
bool CAudioSystemImpl::IsAudible(const GameObject& object, const NiPoint3& listener) const
{
    const float maximum = FloatOr(object, SOUNDMAXDISTANCE, kDefaultMaxDistance);
    const NiPoint3 p = Vec3Of(object, TRANSLATION);
    const float dx = p.x - listener.x, dy = p.y - listener.y, dz = p.z - listener.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < maximum;
}

bool CAudioSystemImpl::UpdateVoice3D(const GameObject* object, const Voice& voice)
{
    CSound* sound = GetSound(voice.sound);
    if (!m_Initialized || !object || !sound || !sound->IsAudible())
        return false;
    const float size = FloatOr(*object, MORPHSCALE, 1.0f);
    NiPoint3 position = Vec3Of(*object, TRANSLATION);
    // The source is raised above the object's position by the z of its DIMENSION.
    position.z += Vec3Of(*object, DIMENSION).z;
    sound->SetPosition(position, false);
    if (sound->GetBaseFrequency() != 0)
    {
        // Objects of twice the normal size or more would ask for no frequency at all (which the
        // device reads as the file's own) or a negative one: they get the lowest the device takes.
        const double hz = std::trunc((2.0 - size) * sound->GetBaseFrequency());
        sound->SetFrequency(static_cast<uint32_t>(
            std::clamp(hz, double(DSBFREQUENCY_MIN), double(DSBFREQUENCY_MAX))));
    }
    return true;
}

bool CAudioSystemImpl::SetupObjectSound(const GameObject& object, CSound* sound)
{
    if (!sound)
        return false;
    const float minimum = FloatOr(object, SOUNDMINDISTANCE, kDefaultMinDistance);
    const float maximum = FloatOr(object, SOUNDMAXDISTANCE, kDefaultMaxDistance);
    const int32_t r = platform::CrtRand();
    // Varies the pitch by up to 5 percent either way, so that equal objects do not sound
    // identical: at 22050 Hz, r = 0 gives 20947 and r = 32767 about 23152. This just sets the
    // base; UpdateVoice3D applies it.
    sound->SetBaseFrequency(
        static_cast<uint32_t>(sound->GetFrequency() * (0.95 + r * 0.1 / 32767.0)));
    sound->SetMinDistance(minimum, false);
    sound->SetMaxDistance(maximum, false);
    sound->SetVolume(VolumeToAttenuation(s_SoundVolume * 0.01f));
    sound->SetAudible(s_SoundVolume != 0);
    return true;
}

// Loads the sound named by each animation variable of the object plus its default sound. True
// means that the object was handled, not that it has sounds; files that cannot be loaded are
// skipped.
bool CAudioSystemImpl::LoadObjectSounds(const std::shared_ptr<GameObject>& object)
{
    if (!m_Initialized || !object)
        return false;
    // An existing record ends the call, even one emptied by DestroyObjectSounds. To load an
    // object's sounds afresh, use RemoveObjectSounds first.
    if (m_ObjectSounds.count(object->GetId()))
        return true;
    ObjectSounds record;
    // 51 is 49 with the bit of value 2 added. CreateSound shares samples between sounds of equal
    // flags, so a file used with both values is loaded for each.
    const int32_t flags = object->HasFloatVariable(MORPHSCALE) ? 51 : 49;
    for (int32_t variable : SoundVariableTable())
    {
        if (variable < 0)
            continue;
        bool found = false;
        const std::string& name = object->FindStringVariable(variable, found);
        // Several animation codes can lead to the same variable; without the second test the later
        // sound would replace the first one's id, and that sound could no longer be destroyed
        // through the record.
        if (!found || record.byVariable.count(variable))
            continue;
        if (const int32_t id = CreateSound(name, "sound", flags))
        {
            record.byVariable[variable] = id;
            SetupObjectSound(*object, GetSound(id));
        }
    }
    bool found = false;
    const std::string& name = object->FindStringVariable(SOUND, found);
    if (found)
        if (const int32_t id = CreateSound(name, "sound", 49))
        {
            record.defaultSound = id;
            SetupObjectSound(*object, GetSound(id));
        }
    // Objects without any sound get no record, so they are searched again on each call.
    if (!record.byVariable.empty() || record.defaultSound)
        m_ObjectSounds[object->GetId()] = std::move(record);
    return true;
}

int32_t CAudioSystemImpl::GetObjectSound(uint32_t objectId, int32_t variableId) const
{
    auto it = m_ObjectSounds.find(objectId);
    if (it == m_ObjectSounds.end())
        return 0;
    if (variableId == 0)
        return it->second.defaultSound;
    auto found = it->second.byVariable.find(variableId);
    return found == it->second.byVariable.end() ? 0 : found->second;
}

// Returns true when the sound has a voice or is already waiting in a paused state. A loop that
// cannot play now is queued and still returns false; a one-shot in that position is dropped, as it
// would be out of date later.
bool CAudioSystemImpl::PlayObjectSound(const std::shared_ptr<GameObject>& object, int32_t id,
                                       bool loop)
{
    CSound* sound = GetSound(id);
    if (!object || !sound)
        return false;
    if (m_ListenerKnown && IsAudible(*object, m_ListenerPosition))
    {
        if (sound->IsPaused())
            return true;
        const int32_t free = FindFreeVoice();
        if (free >= 0)
        {
            m_Voices[free] = Voice{id, object->GetId()};
            // Marked audible first, since UpdateVoice3D skips inaudible sounds, and placed before
            // the start so that it does not begin at an old position.
            sound->SetAudible(true);
            UpdateVoice3D(object.get(), m_Voices[free]);
            StartSound(sound, loop, false);
            return true;
        }
    }
    if (loop)
    {
        // Play with both flags set marks the sound as looping while keeping it silent until
        // UpdateAllSounds finds a voice for it.
        sound->Play(true, true);
        QueuePendingSound(object->GetId(), id);
    }
    return false;
}

bool CAudioSystemImpl::PlayObjectSoundById(uint32_t objectId, int32_t sound, bool loop)
{
    std::shared_ptr<GameObject> object = FindObject(objectId);
    return object && PlayObjectSound(object, sound, loop);
}

int32_t CAudioSystemImpl::FindObjectSoundId(uint32_t objectId, const std::string& name,
                                            const std::string& folder) const
{
    const std::string path = ResolveSoundPath(name, folder);
    auto it = m_ObjectSounds.find(objectId);
    if (path.empty() || it == m_ObjectSounds.end())
        return 0;
    if (const CSound* sound = GetSound(it->second.defaultSound); sound && sound->GetName() == path)
        return it->second.defaultSound;
    for (const auto& [variable, id] : it->second.byVariable)
        if (const CSound* sound = GetSound(id); sound && sound->GetName() == path)
            return id;
    return 0;
}

CSound* CAudioSystemImpl::FindObjectSound(uint32_t objectId, const std::string& name,
                                          const std::string& folder) const
{
    return GetSound(FindObjectSoundId(objectId, name, folder));
}

// The pointer leads into m_ObjectSounds and goes stale when the record is removed or all sounds
// are released.
const CAudioSystemImpl::ObjectSounds*
CAudioSystemImpl::GetObjectSoundRecord(uint32_t objectId) const
{
    auto it = m_ObjectSounds.find(objectId);
    return it == m_ObjectSounds.end() ? nullptr : &it->second;
}

// Keeps an empty record behind, which stops LoadObjectSounds from loading the sounds again.
// RemoveObjectSounds drops the record too.
void CAudioSystemImpl::DestroyObjectSounds(uint32_t objectId)
{
    auto it = m_ObjectSounds.find(objectId);
    if (it == m_ObjectSounds.end())
        return;
    for (const auto& [variable, id] : it->second.byVariable)
        DestroySound(id);
    DestroySound(it->second.defaultSound);
    it->second.byVariable.clear();
    it->second.defaultSound = 0;
}

void CAudioSystemImpl::RemoveObjectSounds(uint32_t objectId)
{
    DestroyObjectSounds(objectId);
    m_ObjectSounds.erase(objectId);
}

void CAudioSystemImpl::StartSound(CSound* sound, bool loop, bool ignorePause)
{
    if (!m_Initialized || !sound)
        return;
    // The first sound may be started before any timer tick has read the camera, so the listener is
    // fetched here. If there is still no camera, the sound begins paused.
    if (!m_ListenerKnown)
        UpdateMusicAndCam(EventData{});
    const bool startPaused = !m_ListenerKnown || (m_Paused && !ignorePause);
    sound->Play(loop, startPaused);
}

// Here and in the setters below, a deferred value waits for CommitListener and an immediate one
// applies at once. All return false when there is no listener.
bool CAudioSystemImpl::SetListenerPosition(const NiPoint3& p, bool immediate)
{
    return m_Listener && !DSFailed(m_Listener->SetPosition(
                             p.x, p.y, p.z, immediate ? DS3D_IMMEDIATE : DS3D_DEFERRED));
}

bool CAudioSystemImpl::SetListenerVelocity(const NiPoint3& v, bool immediate)
{
    return m_Listener && !DSFailed(m_Listener->SetVelocity(
                             v.x, v.y, v.z, immediate ? DS3D_IMMEDIATE : DS3D_DEFERRED));
}

bool CAudioSystemImpl::SetListenerOrientation(const NiPoint3& front, const NiPoint3& top,
                                              bool immediate)
{
    return m_Listener &&
           !DSFailed(m_Listener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z,
                                                immediate ? DS3D_IMMEDIATE : DS3D_DEFERRED));
}

bool CAudioSystemImpl::SetDistanceFactor(float factor, bool immediate)
{
    return m_Listener && !DSFailed(m_Listener->SetDistanceFactor(
                             factor, immediate ? DS3D_IMMEDIATE : DS3D_DEFERRED));
}

bool CAudioSystemImpl::SetDopplerFactor(float factor, bool immediate)
{
    return m_Listener && !DSFailed(m_Listener->SetDopplerFactor(factor, immediate ? DS3D_IMMEDIATE
                                                                                  : DS3D_DEFERRED));
}

bool CAudioSystemImpl::SetRolloffFactor(float factor, bool immediate)
{
    return m_Listener && !DSFailed(m_Listener->SetRolloffFactor(factor, immediate ? DS3D_IMMEDIATE
                                                                                  : DS3D_DEFERRED));
}

bool CAudioSystemImpl::CommitListener()
{
    return m_Listener && !DSFailed(m_Listener->CommitDeferredSettings());
}

// ---- slots and one-shot sounds ------------------------------------------------------------------

const char* CAudioSystemImpl::GetSlotName(int32_t index)
{
    return index >= 0 && index < SOUNDSLOT_COUNT ? kSlotNames[index] : "";
}

// A file that is missing leaves 0 in its slot, and playing that slot then does nothing. Earlier
// ids are overwritten without being destroyed, so the old sounds must be released beforehand, as
// ResetAll does.
void CAudioSystemImpl::LoadSoundSlots()
{
    for (int32_t i = 0; i < SOUNDSLOT_COUNT; ++i)
        m_Slots[i] = CreateSound(kSlotNames[i], "sound", SOUNDFLAG_VOLUME);
}

CSound* CAudioSystemImpl::GetSoundSlot(int32_t index) const
{
    return index >= 0 && index < SOUNDSLOT_COUNT ? GetSound(m_Slots[index]) : nullptr;
}

void CAudioSystemImpl::PlaySoundSlot(int32_t index, bool loop, bool force, float volume)
{
    if (!m_Initialized || (m_Paused && !force))
        return;
    CSound* sound = GetSoundSlot(index);
    if (!sound)
        return;
    sound->SetVolume(VolumeToAttenuation(volume));
    // Rewinding makes a repeated call start the sound from the beginning, for example on quick
    // mouse clicks.
    sound->SetCurrentPosition(0);
    sound->Play(loop, false);
}

void CAudioSystemImpl::StopSoundSlot(int32_t index)
{
    if (!m_Initialized)
        return;
    if (CSound* sound = GetSoundSlot(index))
        sound->Stop();
}

bool CAudioSystemImpl::IsSoundSlotPlaying(int32_t index) const
{
    const CSound* sound = m_Initialized ? GetSoundSlot(index) : nullptr;
    return sound && sound->IsPlaying();
}

// Creates a sound for one playback and hands it to m_OneShots, whose update destroys it when it
// has ended; the caller gets no id. Mode 1 sets the duck target to 0, mode 2 is speech with its
// own volume and a target of 0.5.
bool CAudioSystemImpl::PlaySoundFile(const std::string& name, const std::string& folder,
                                     int32_t mode, float volume)
{
    if (!m_Initialized)
        return false;
    const int32_t id = CreateSound(name, folder, SOUNDFLAG_VOLUME);
    CSound* sound = GetSound(id);
    if (!sound)
        return false;
    if (mode == 1)
    {
        // A volume of exactly 1 keeps the effect volume that Register has set; any other value
        // replaces it.
        if (volume != 1.0f)
            sound->SetVolume(VolumeToAttenuation(volume));
        m_DuckTarget = 0.0f;
    }
    else if (mode == 2)
    {
        // One speech sound plays at a time. The stopped one is still in m_OneShots, so the next
        // UpdateOneShotSounds destroys it.
        StopExclusiveSound();
        sound->SetVolume(VolumeToAttenuation(s_SpeechVolume * 0.01f));
        sound->SetAudible(s_SpeechVolume != 0);
        m_ExclusiveSound = id;
        m_DuckTarget = 0.5f;
    }
    // Speech ignores the game pause. Other sounds begin paused during it and are resumed by
    // UpdatePauseState.
    StartSoundById(id, false, mode == 2);
    m_OneShots.push_back(id);
    if (m_OneShots.size() == 1)
        m_DuckingActive = true;
    return true;
}

void CAudioSystemImpl::StopExclusiveSound()
{
    if (CSound* sound = GetSound(m_ExclusiveSound); sound && sound->IsPlaying())
        sound->Stop();
}

bool CAudioSystemImpl::Save(int32_t)
{
    if (m_MusicList.empty())
        return true;
    LoadSaveImpl::ScopedSection section(kSection);
    if (!section.IsOpen())
        return true;
    // Entries are numbered from 0 without gaps, because Load stops at the first number it cannot
    // find. An empty list writes no section at all.
    for (size_t j = 0; j < m_MusicList.size(); ++j)
        XMLDOCUMENT().WriteString("musicentry" + std::to_string(j), m_MusicList[j]);
    return true;
}

bool CAudioSystemImpl::Load(int32_t version)
{
    {
        LoadSaveImpl::ScopedSection section(kSection);
        if (section.IsOpen())
        {
            if (version > 48)
            {
                std::string entry;
                // Ends at the first missing number, while an empty entry is skipped without ending
                // the search: "a", "" and "b" load as a and b. Entries are added to the list as it
                // stands, so it should be empty beforehand, as after ResetAll.
                for (size_t j = 0;; ++j)
                {
                    entry.clear();
                    if (!XMLDOCUMENT().ReadValue("musicentry" + std::to_string(j), entry))
                        break;
                    if (!entry.empty())
                        m_MusicList.push_back(entry);
                }
            }
            else
            {
                std::string current;
                // Saves up to version 48 hold a single track name, which replaces the whole list.
                // An empty name leaves the list empty.
                if (XMLDOCUMENT().ReadValue("curmusic", current))
                {
                    m_MusicList.clear();
                    if (!current.empty())
                        m_MusicList.push_back(current);
                }
            }
        }
    }
    // The music starts again: a playing track fades over to the mode's next one; a stopped
    // one starts the list's first entry (or the named track) at once.
    if (!m_Initialized || !(m_MusicState == 0 || m_MusicState == 1 || m_MusicState == 2 ||
                            m_MusicState == 4))
        return true;
    // Mode 3 is kept; any other mode becomes 1, so after the fade UpdateMusicAndCam asks
    // NextMusicIndex for the track to play.
    if (m_MusicMode != 3)
        m_MusicMode = 1;
    // State 4 lets UpdateMusicAndCam fade the current track out before the next begins. A fade
    // already under way needs no change and simply runs on.
    if (m_MusicState == 1 || m_MusicState == 2)
        m_MusicState = 4;
    else if (m_MusicState == 0)
        StartTrack(0);
    return true;
}
