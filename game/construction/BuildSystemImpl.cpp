#include "game/construction/BuildSystemImpl.h"

#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

TAMBER_DEFINE_SYSTEM(BUILDSYSTEM, BuildSystemImpl)

bool BuildSystemImpl::AddGroundObject(const std::shared_ptr<GameObject>& object)
{
    if (object && (object->GetBoolVariable(GROUNDLOCKER) || object->GetBoolVariable(TERRAFORMER)))
        m_GroundObjects.insert(object->GetId());
    return true;
}

bool BuildSystemImpl::CanAfford(int64_t amount) const
{
    const EcoSimImpl& economy = ECOSIM();
    return economy.GetSandboxMode() || economy.GetMoneyAccount() >= amount;
}

bool BuildSystemImpl::BookAmount(int32_t amount, bool charge, bool undo)
{
    return ECOSIM().BookBuild(amount, 1.0f, charge, undo);
}

void BuildSystemImpl::ReportToolUse(const std::string& name, bool ground)
{
    // TODO: GameObjectivesImpl::NotifyGround and NotifyTerraform come with the objectives.
    ++m_ToolUses[{name, ground}];
}

int32_t BuildSystemImpl::GetToolUseCount(const std::string& name, bool ground) const
{
    auto it = m_ToolUses.find({name, ground});
    return it == m_ToolUses.end() ? 0 : it->second;
}
