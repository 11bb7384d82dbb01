#pragma once
// The build system.
// TODO: only the save game's call (ground objects, GROUNDLOCKER or TERRAFORMER, are remembered
// by id) and the money and report calls of the ground tools. Placement, removal, the ground locks
// under objects and the objectives' reports come with the build system (#52); until then the
// reported tool names are only counted.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class GameObject;

class BuildSystemImpl
{
public:
    BuildSystemImpl() = default;
    virtual ~BuildSystemImpl() = default;

    // Registers an object with GROUNDLOCKER or TERRAFORMER; nothing for others. True.
    bool AddGroundObject(const std::shared_ptr<GameObject>& object);
    bool HasGroundObject(uint32_t id) const { return m_GroundObjects.count(id) != 0; }

    // True in sandbox mode, else whether the balance is at least the amount.
    bool CanAfford(int64_t amount) const;
    // A build purchase (charge) or sale of the amount through the economy (factor 1).
    bool BookAmount(int32_t amount, bool charge, bool undo);
    // A use of a ground tool (ground: the painted surface's name) for the objectives.
    void ReportToolUse(const std::string& name, bool ground);
    int32_t GetToolUseCount(const std::string& name, bool ground) const;

private:
    std::set<uint32_t> m_GroundObjects;
    std::map<std::pair<std::string, bool>, int32_t> m_ToolUses;
};

TAMBER_DECLARE_SYSTEM(BUILDSYSTEM, BuildSystemImpl)
