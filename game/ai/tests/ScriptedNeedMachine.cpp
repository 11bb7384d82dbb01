/*
 * Answers need-action queries from scripted scores and equips actors with needs for the tests.
 * Each query about an object is logged, then resolved from the cell scores, the object scores and
 * finally the rule, giving an animation and a score. GiveNeed builds variable names from
 * NeedCodes, so the name tables must be filled before it runs.
 */
#include "game/ai/tests/ScriptedNeedMachine.h"

#include "game/ai/NeedTables.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <map>
#include <string>

namespace aitest
{
AnimCode ScriptedNeedMachine::GetObjectAction(const std::shared_ptr<GameObject>&,
                                              const std::shared_ptr<GameObject>& object,
                                              NeedCode need, float& score)
{
    score = 0.0f;
    if (!object)
        return ANIM_NONE;
    const CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // Logged before the look-up, so queries that end in ANIM_NONE are recorded too.
    asks.push_back({object->GetId(), need, collision.GetCallLimit(), collision.GetSearchRadius()});
    bool found = false;
    const int32_t cell = object->FindIntVariable(CELL, found);
    auto cellIt = m_Cells.find({cell, need});
    // Checking found keeps an object without CELL from matching a scripted cell. Scripted scores
    // count even at 0 or below; the rule's must exceed 0, and it is then called a second time.
    if (found && cellIt != m_Cells.end())
        score = cellIt->second;
    else if (auto it = m_Objects.find({object->GetId(), need}); it != m_Objects.end())
        score = it->second;
    else if (rule && rule(*object, need) > 0.0f)
        score = rule(*object, need);
    else
        return ANIM_NONE;
    return animation != ANIM_NONE ? animation : NeedTables::GetNeedAnimation(need);
}

void EnsureNeedTables()
{
    NeedCodes::SetUpTables();
}

void GiveNeed(GameObject& actor, int32_t need, float satisfaction)
{
    const std::string name = NeedCodes::GetName(need);
    actor.AddFloatVariable("need" + name, 0.001f);
    actor.AddFloatVariable("sat" + name, satisfaction);
    if (NeedCodes::HasObjectList(need))
    {
        const std::string list = "list" + name;
        actor.AddULongVectorVariable(list, {});
        actor.AddFloatVectorVariable(list + "value", {});
        actor.AddULongVariable(list + "pos", 0);
    }
    // These needs also get candidates by cell: need 2 adds listrockside, listrocksidevalue and
    // listrocksidepos.
    static const std::map<int32_t, std::string> kCellLists = {{2, "listrockside"},
                                                              {6, "listswimwater"},
                                                              {14, "listmud"},
                                                              {16, "listwaterside"},
                                                              {17, "listlawn"}};
    if (auto it = kCellLists.find(need); it != kCellLists.end())
    {
        actor.AddCellListVariable(it->second, {});
        actor.AddFloatVectorVariable(it->second + "value", {});
        actor.AddULongVariable(it->second + "pos", 0);
    }
    // An actor without NEEDLIST still keeps the variables added above; a repeated call lists the
    // need twice.
    if (std::vector<NeedCode>* needs = actor.FindNeedListVariable(NEEDLIST))
        needs->push_back(NeedCode(need));
}
} // namespace aitest
