#include "game/construction/BuildTools.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/TerraformToolSettings.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/GlobalNames.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/VariableTypes.h"

#include <map>
#include <vector>

namespace
{
struct ToolState
{
    std::string active;
    bool bulldozing = false;
};

ToolState& State()
{
    static ToolState state;
    return state;
}
} // namespace

uint32_t BuildTools::CreateObject(const std::string& name, const std::string& folder,
                                  const NiPoint3& position, float heading, int16_t sex, bool adult,
                                  bool mutation)
{
    return BUILDSYSTEM().CreateObject(name, folder, position.x, position.y, position.z, heading,
                                      sex, adult, mutation);
}

bool BuildTools::FinishPlacement(uint32_t objectId, bool keepVariables)
{
    return BUILDSYSTEM().FinishPlacement(objectId, keepVariables);
}

void BuildTools::DeleteObject(uint32_t objectId, bool)
{
    BUILDSYSTEM().RemoveObject(objectId, false);
}

std::string BuildTools::GetToolName()
{
    return BUILDSYSTEM().GetToolName();
}

bool BuildTools::StartTool(const std::string& tool, const std::string&, const std::string&)
{
    State().active = tool;
    return true;
}

void BuildTools::EndTool()
{
    State().active.clear();
}

const std::string& BuildTools::GetActiveTool()
{
    return State().active;
}

void BuildTools::UpdateCursor(const NiPoint3&) {}

bool BuildTools::CommitStep(uint32_t)
{
    return false;
}

void BuildTools::Bulldoze() {}

void BuildTools::SetBulldozing(bool on)
{
    State().bulldozing = on;
}

bool BuildTools::IsBulldozing()
{
    return State().bulldozing;
}

namespace
{
std::map<std::string, TerraformToolSettings>& Records()
{
    static std::map<std::string, TerraformToolSettings> records;
    return records;
}

// The item names of a folder in ascending order (an unknown folder has none).
std::vector<std::string> ItemNames(const ObjectDefinitionStore& store, const std::string& folder)
{
    std::vector<std::string> items;
    const uint32_t count = store.CountObjectFiles(folder);
    for (uint32_t i = 0; i < count; ++i)
        items.push_back(store.GetObjectFileName(i, folder));
    return items;
}
} // namespace

bool BuildTools::LoadToolSettings()
{
    ClearToolSettings();
    ObjectDefinitionStore& store = DATA();
    const std::vector<std::string> terraform = ItemNames(store, names::FolderTerraform);
    if (terraform.empty() || GROUNDSURFACEMANAGER().GetSurfaceCount() == 0)
        return false;
    auto& records = Records();
    for (const char* folder : {names::FolderTerraform, names::FolderGround})
        for (const std::string& item : ItemNames(store, folder))
        {
            TerraformToolSettings settings;
            settings.SetTool(item);
            records.insert_or_assign(item, settings);
        }
    TerraformToolSettings bulldozer;
    bulldozer.SetTool(names::TerraformBulldozer);
    records.insert_or_assign(names::TerraformBulldozer, bulldozer);
    return true;
}

void BuildTools::ClearToolSettings()
{
    Records().clear();
}

const TerraformToolSettings* BuildTools::FindSettings(const std::string& name)
{
    auto& records = Records();
    auto it = records.find(name);
    return it == records.end() ? nullptr : &it->second;
}

int32_t BuildTools::FindSettingsValue(int32_t surface)
{
    for (const auto& [name, settings] : Records())
        if (settings.m_Surface == surface)
            return settings.m_Price;
    return 0;
}
