#pragma once
// The light system.
// TODO: only the calls of the game-object manager, the world and the save game: lights are the
// ids of registered light objects (bool variable LIGHT). Light nodes and their effects are not
// built yet.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>

class GameObject;

class LightSystemImpl
{
public:
    LightSystemImpl() = default;
    virtual ~LightSystemImpl() = default;

    // Creates the lights of all game objects with LIGHT.
    bool Initialize();
    // Creates the light of an object with LIGHT, nothing for others.
    void AddLight(const std::shared_ptr<GameObject>& object);
    // Erases the object's light; true when there was one.
    bool RemoveLight(uint32_t id);
    bool HasLight(uint32_t id) const { return m_Lights.count(id) != 0; }

private:
    std::set<uint32_t> m_Lights;
};

TAMBER_DECLARE_SYSTEM(LIGHTSYSTEM, LightSystemImpl)
