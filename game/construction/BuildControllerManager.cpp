/*
 * Routes mouse moves and clicks to one of five drag controllers picked by the build object's tool
 * name. Select stores slot and object together, Begin, Hover and Click need both, and End drops
 * both after deactivating the controller. Since kNone equals kCount, the range check in
 * GetController turns an empty selection into null.
 */
#include "game/construction/BuildControllerManager.h"

#include "game/construction/BuildController.h"
#include "game/world/GameObject.h"

BuildControllerManager::BuildControllerManager()
{
    for (int32_t slot = 0; slot < kCount; ++slot)
        m_Controllers[static_cast<size_t>(slot)] = CreateBuildController(slot);
}

BuildControllerManager::~BuildControllerManager() = default;

int32_t BuildControllerManager::SlotOfTool(const std::string& tool)
{
    // The order must match Slot, because the index is returned as the slot: "waytool" is entry 3,
    // which is kWay.
    static const char* const kTools[kCount] = {"fencetool", "bridgetool", "catwalktool", "waytool",
                                               "railtool"};
    for (int32_t slot = 0; slot < kCount; ++slot)
        if (tool == kTools[slot])
            return slot;
    return kNone;
}

void BuildControllerManager::Select(ObjectPtr buildObject)
{
    if (!buildObject)
        return;
    bool found = false;
    const std::string& tool = buildObject->FindStringVariableByName("buildtool", found);
    if (!found)
        return;
    const int32_t slot = SlotOfTool(tool);
    if (slot == kNone)
        return;
    m_Selected = slot;
    m_BuildObject = std::move(buildObject);
}

bool BuildControllerManager::Begin()
{
    BuildController* controller = GetSelectedController();
    return controller && m_BuildObject && controller->Begin(m_BuildObject);
}

bool BuildControllerManager::Hover()
{
    BuildController* controller = GetSelectedController();
    return controller && m_BuildObject && controller->Hover(m_BuildObject);
}

bool BuildControllerManager::Click()
{
    if (m_Selected == kNone || !m_BuildObject)
        return false;
    // The controller's answer is dropped, so the click is consumed even when the controller is
    // inactive or the slot is empty.
    if (BuildController* controller = GetSelectedController())
        controller->Click(m_BuildObject);
    return true;
}

void BuildControllerManager::End()
{
    if (m_Selected == kNone)
        return;
    if (BuildController* controller = GetSelectedController())
        controller->Deactivate();
    m_Selected = kNone;
    m_BuildObject.reset();
}

BuildController* BuildControllerManager::GetController(int32_t slot) const
{
    if (slot < 0 || slot >= kCount)
        return nullptr;
    return m_Controllers[static_cast<size_t>(slot)].get();
}

void BuildControllerManager::SetController(int32_t slot,
                                           std::unique_ptr<BuildController> controller)
{
    if (slot < 0 || slot >= kCount)
        return;
    // End has to run while the old controller is still in its slot, so that it can take its
    // preview away before the assignment destroys it.
    if (slot == m_Selected)
        End();
    m_Controllers[static_cast<size_t>(slot)] = std::move(controller);
}
