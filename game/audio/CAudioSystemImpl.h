#pragma once
// The audio system.
// TODO: only the calls of the game-object manager, the world and the save game. Object sounds
// are the ids of the objects handed to LoadObjectSounds; the element "audiosys" is written
// empty and read without values. Sound playback, the listener and the music are not built yet.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class GameObject;

class CAudioSystemImpl
{
public:
    CAudioSystemImpl() = default;
    virtual ~CAudioSystemImpl() = default;

    // Creates the sounds named in the object's sound variables.
    void LoadObjectSounds(const std::shared_ptr<GameObject>& object);
    // Releases every sound filed under the object id.
    void RemoveObjectSounds(uint32_t id);
    bool HasObjectSounds(uint32_t id) const { return m_ObjectSounds.count(id) != 0; }
    // Stops and forgets the sounds attached to game objects.
    void ResetAll();

    // Plays the sound file found by name in the folder: mode 1 once at the volume, mode 2 as
    // the single exclusive voice (speech). False when nothing is played.
    bool PlaySoundFile(const std::string& name, const std::string& folder, int32_t mode,
                       float volume);

    // The element "audiosys" of the save game.
    bool Save(int32_t version);
    bool Load(int32_t version);

    int32_t m_ResetCount = 0;

private:
    std::set<uint32_t> m_ObjectSounds;
};

TAMBER_DECLARE_SYSTEM(AUDIOSYSTEM, CAudioSystemImpl)
