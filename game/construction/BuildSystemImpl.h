#pragma once
// The build system.
// TODO: only the save game's call: ground objects (GROUNDLOCKER or TERRAFORMER) are remembered
// by id. Placement, removal and the ground locks come with the construction tools.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>

class GameObject;

class BuildSystemImpl
{
public:
    BuildSystemImpl() = default;
    virtual ~BuildSystemImpl() = default;

    // Registers an object with GROUNDLOCKER or TERRAFORMER; nothing for others. True.
    bool AddGroundObject(const std::shared_ptr<GameObject>& object);
    bool HasGroundObject(uint32_t id) const { return m_GroundObjects.count(id) != 0; }

private:
    std::set<uint32_t> m_GroundObjects;
};

TAMBER_DECLARE_SYSTEM(BUILDSYSTEM, BuildSystemImpl)
