#pragma once
// The audio system: the one sound device with its 3D listener, every sound of the game (a
// registry from sound id to CSound, ids from 1 and never reused in a run), the index of sound
// files, eight 3D voices for sounds of game objects with a list of pending looping requests,
// the eleven fixed sound slots, one-shot sounds played by name, and the music graph.
//
// It has no thread: three tick tasks of the event system do its periodic work. While it is not
// initialised (no window or audio folder, "noaudio", a device failure) every operation does
// nothing and answers false, 0 or an empty value. Volumes handed in are linear 0..1; the device
// takes attenuations in hundredths of a decibel (VolumeToAttenuation).
//
// Game code keeps sound ids, never CSound pointers. A voice or pending request holds its sound
// by id, so destroying a sound can never leave one pointing at a deleted sound.
#include "game/shell/EventData.h"
#include "game/shell/Singleton.h"

#include "engine/main/NiPoint3.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CSound;
class GameObject;
class MusicGraph;
class SoundFileIndex;

namespace platform
{
class IDirectSound8;
class IDirectSound3DListener;
} // namespace platform

enum SoundSlot : int32_t
{
    SOUNDSLOT_RAIN = 0,
    SOUNDSLOT_STORM = 1,
    SOUNDSLOT_THUNDER = 2,
    SOUNDSLOT_THUNDERAGGRESSIVE = 3,
    SOUNDSLOT_WATERFALL = 4,
    SOUNDSLOT_BIRDS1 = 5,
    SOUNDSLOT_BIRDS2 = 6,
    SOUNDSLOT_PHOTO = 7,
    SOUNDSLOT_BUILDOBJECT = 8,
    SOUNDSLOT_BUILDPLANT = 9,
    SOUNDSLOT_MOUSECLICK = 10,
    SOUNDSLOT_COUNT = 11,
};

class CAudioSystemImpl
{
public:
    // A 3D voice or a pending request: a sound (by id, 0 = none) at a game object.
    struct Voice
    {
        int32_t sound = 0;
        uint32_t objectId = 0;
    };
    // The sounds of one game object: per sound variable, and its default sound.
    struct ObjectSounds
    {
        std::unordered_map<int32_t, int32_t> byVariable; // variable id -> sound id
        int32_t defaultSound = 0;
    };

    static constexpr float kDefaultMinDistance = 120.0f;
    static constexpr float kDefaultMaxDistance = 3400.0f;
    static constexpr int32_t kVoiceCount = 8;

    CAudioSystemImpl();
    virtual ~CAudioSystemImpl();

    // ---- core ----------------------------------------------------------------------------
    bool Initialize();
    void Shutdown();
    void ReleaseAllSounds();
    // Drops every sound and the voices, and reloads the slots (a level is loaded or made).
    void ResetAll();
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    void SetSpeechVolume(float volume);
    bool UpdatePauseState();
    int32_t GetMemoryUsage() const;
    // The height-scaled music flag: set while a game runs.
    void SetInGame(bool inGame) { m_HeightScaledMusic = inGame; }
    bool IsInGame() const { return m_HeightScaledMusic; }

    static int32_t VolumeToAttenuation(float volume);
    static float AttenuationToVolume(int32_t attenuation);
    // The audio folders of the definition file (filled before Initialize).
    static std::vector<std::string>& AudioFolders();
    static uint32_t GetSoundVolume() { return s_SoundVolume; }
    static uint32_t GetMusicVolumeSetting() { return s_MusicVolume; }
    static uint32_t GetSpeechVolume() { return s_SpeechVolume; }

    // The tick tasks (each returns false: later handlers of the tick still run).
    bool UpdateMusicAndCam(EventData event);
    bool UpdateAllSounds(EventData event);
    bool UpdateOneShotSounds(EventData event);

    // ---- sound files and the registry ----------------------------------------------------
    bool IsSoundFileKnown(const std::string& name, const std::string& folder) const;
    std::string ResolveSoundPath(const std::string& name, const std::string& folder) const;
    int32_t FindSoundByFile(const std::string& name, const std::string& folder) const;
    int32_t CreateSound(const std::string& name, const std::string& folder, int32_t flags);
    void DestroySound(int32_t id);
    CSound* GetSound(int32_t id) const;

    void StopSound(int32_t id);
    bool IsSoundPlaying(int32_t id) const;
    void PauseSound(int32_t id, bool pause);
    void SetSoundCursor(int32_t id, uint32_t offset);
    void SetSoundVolumeById(int32_t id, float volume);
    float GetSoundVolumeById(int32_t id) const;
    void SetSoundFrequency(int32_t id, uint32_t hz);
    uint32_t GetSoundFrequency(int32_t id) const;
    void SetSoundPan(int32_t id, int32_t pan);
    int32_t GetSoundPan(int32_t id) const;
    int32_t GetSoundFlags(int32_t id) const;
    void SetSoundMinDistance(int32_t id, float distance, bool immediate);
    void SetSoundMaxDistance(int32_t id, float distance, bool immediate);
    float GetSoundMinDistance(int32_t id) const;
    float GetSoundMaxDistance(int32_t id) const;
    void SetSoundPosition(int32_t id, const NiPoint3& position, bool immediate);
    void SetSoundVelocity(int32_t id, const NiPoint3& velocity, bool immediate);
    NiPoint3 GetSoundPosition(int32_t id) const;
    NiPoint3 GetSoundVelocity(int32_t id) const;
    void StartSoundById(int32_t id, bool loop, bool ignorePause);

    // ---- 3D voices, listener and object sounds -------------------------------------------
    void CreateVoices(int32_t count);
    void QueuePendingSound(uint32_t objectId, int32_t sound);
    int32_t FindFreeVoice() const;
    bool IsAudible(const GameObject& object, const NiPoint3& listener) const;
    bool UpdateVoice3D(const GameObject* object, const Voice& voice);
    bool SetupObjectSound(const GameObject& object, CSound* sound);
    bool LoadObjectSounds(const std::shared_ptr<GameObject>& object);
    int32_t GetObjectSound(uint32_t objectId, int32_t variableId) const;
    bool PlayObjectSound(const std::shared_ptr<GameObject>& object, int32_t sound, bool loop);
    bool PlayObjectSoundById(uint32_t objectId, int32_t sound, bool loop);
    int32_t FindObjectSoundId(uint32_t objectId, const std::string& name,
                              const std::string& folder) const;
    CSound* FindObjectSound(uint32_t objectId, const std::string& name,
                            const std::string& folder) const;
    const ObjectSounds* GetObjectSoundRecord(uint32_t objectId) const;
    void DestroyObjectSounds(uint32_t objectId);
    void RemoveObjectSounds(uint32_t objectId);
    bool HasObjectSounds(uint32_t objectId) const { return m_ObjectSounds.count(objectId) != 0; }
    void StartSound(CSound* sound, bool loop, bool ignorePause);

    bool SetListenerPosition(const NiPoint3& position, bool immediate);
    bool SetListenerVelocity(const NiPoint3& velocity, bool immediate);
    bool SetListenerOrientation(const NiPoint3& front, const NiPoint3& top, bool immediate);
    bool SetDistanceFactor(float factor, bool immediate);
    bool SetDopplerFactor(float factor, bool immediate);
    bool SetRolloffFactor(float factor, bool immediate);
    bool CommitListener();

    // ---- slots and one-shot sounds -------------------------------------------------------
    static const char* GetSlotName(int32_t index);
    void LoadSoundSlots();
    void PlaySoundSlot(int32_t index, bool loop, bool force, float volume);
    void StopSoundSlot(int32_t index);
    bool IsSoundSlotPlaying(int32_t index) const;
    CSound* GetSoundSlot(int32_t index) const;
    bool PlaySoundFile(const std::string& name, const std::string& folder, int32_t mode,
                       float volume);
    void StopExclusiveSound();

    // ---- music ---------------------------------------------------------------------------
    // Music state: 0 stopped, 1 or 2 playing, 4 fading out. Music mode (what follows when the
    // state reaches 0): 0 nothing, 1 and 2 the next track of the list, 3 the named track.
    bool OpenMusicFile(const std::string& path);
    bool LoadTrack(const std::string& name, const std::string& folder);
    void SeekMusic(int64_t milliseconds);
    int64_t GetMusicPosition() const;
    // The volume the music graph plays at (linear), 0 without it.
    float GetMusicVolume() const;
    bool IsMusicRunning() const;
    bool PlayMusic(bool fadeFirst, bool continuous, uint32_t index);
    bool StopMusic(bool fade);
    uint32_t NextMusicIndex();
    uint32_t PrevMusicIndex();
    bool PlayPreviousMusic(bool fadeFirst, bool continuous);
    bool PlayNamedTrack(const std::string& name, const std::string& folder);
    void FadeOutForNextTrack();
    void SetMusicList(const std::vector<std::string>& list);
    std::string GetCurrentMusicName() const;
    // Reads every waiting event of the music graph (the window's 0x8001 message); the last
    // event code, 0 when none waited.
    uint32_t ProcessMusicEvents();
    void ApplyMusicVolume(float volume);
    static float HeightFactor(float z, float low, float high);

    int32_t GetMusicState() const { return m_MusicState; }
    int32_t GetMusicMode() const { return m_MusicMode; }
    uint32_t GetMusicIndex() const { return m_MusicIndex; }
    void SetMusicIndex(uint32_t index) { m_MusicIndex = index; }
    const std::string& GetNamedTrack() const { return m_NamedTrack; }
    const std::string& GetNamedTrackFolder() const { return m_NamedTrackFolder; }
    int64_t GetTrackDuration() const { return m_TrackDuration; }
    float GetFadeTime() const { return m_FadeTime; }
    float GetDuckLevel() const { return m_DuckLevel; }
    MusicGraph* GetMusicGraph() const { return m_MusicGraph.get(); }

    // The element "audiosys" of the save game.
    bool Save(int32_t version);
    bool Load(int32_t version);

    // ---- state -----------------------------------------------------------------------------
    bool IsInitialized() const { return m_Initialized; }
    bool IsPaused() const { return m_Paused; }
    const std::vector<Voice>& GetVoices() const { return m_Voices; }
    const std::vector<Voice>& GetPendingRequests() const { return m_Pending; }
    const std::list<int32_t>& GetOneShotSounds() const { return m_OneShots; }
    int32_t GetExclusiveSound() const { return m_ExclusiveSound; }
    float GetDuckTarget() const { return m_DuckTarget; }
    bool IsDucking() const { return m_DuckingActive; }
    const NiPoint3& GetListenerPosition() const { return m_ListenerPosition; }
    bool IsListenerKnown() const { return m_ListenerKnown; }
    size_t GetSoundCount() const { return m_Sounds.size(); }
    const std::vector<std::string>& GetMusicList() const { return m_MusicList; }
    const SoundFileIndex* GetFileIndex() const { return m_FileIndex.get(); }
    platform::IDirectSound8* GetDevice() const { return m_Device; }

private:
    bool InitSound();
    bool InitMusic();
    // False when there is no master camera.
    bool UpdateListenerFromCamera();
    // Steps 4 to 7 of a start: the track of the mode (or at the index) is loaded and runs.
    bool StartTrack(uint32_t index);
    void RemoveVoicesOf(int32_t sound);
    int32_t Register(std::unique_ptr<CSound> sound);
    // The object's (possibly gone) game object by id.
    std::shared_ptr<GameObject> FindObject(uint32_t objectId) const;

    static uint32_t s_MusicVolume;
    static uint32_t s_SoundVolume;
    static uint32_t s_SpeechVolume;
    static int32_t s_SoundIdCounter;

    std::unique_ptr<SoundFileIndex> m_FileIndex;
    std::vector<std::string> m_MusicList;
    uint32_t m_MusicIndex = 0;
    std::unique_ptr<MusicGraph> m_MusicGraph;
    std::string m_NamedTrack;
    std::string m_NamedTrackFolder;
    int64_t m_TrackDuration = 0;
    // The fade: its length, its start on the system's millisecond clock, whether the next fade
    // frame starts it, and whether the frame is the first after the start.
    float m_FadeTime = 1.0f;
    uint32_t m_FadeStart = 0;
    bool m_FadeStartPending = true;
    bool m_FirstFadeFrame = false;
    float m_DuckTarget = 0.5f;
    float m_DuckLevel = 1.0f;
    bool m_DuckingActive = false;
    bool m_HeightScaledMusic = false;
    int32_t m_MusicState = 0;
    int32_t m_MusicMode = 0;
    platform::IDirectSound8* m_Device = nullptr;
    platform::IDirectSound3DListener* m_Listener = nullptr;
    NiPoint3 m_ListenerPosition{0.0f, 0.0f, 0.0f};
    bool m_ListenerKnown = false;
    bool m_Initialized = false;
    bool m_Paused = false;
    bool m_WasPaused = false;
    std::unordered_map<int32_t, std::unique_ptr<CSound>> m_Sounds;
    int32_t m_VoiceCount = kVoiceCount;
    std::vector<Voice> m_Voices;
    std::vector<Voice> m_Pending;
    int32_t m_Slots[SOUNDSLOT_COUNT] = {};
    std::unordered_map<uint32_t, ObjectSounds> m_ObjectSounds;
    std::list<int32_t> m_OneShots;
    int32_t m_ExclusiveSound = 0;
    bool m_TasksRegistered = false;
};

TAMBER_DECLARE_SYSTEM(AUDIOSYSTEM, CAudioSystemImpl)
