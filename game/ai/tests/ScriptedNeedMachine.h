#pragma once
// A behaviour machine for the list tests: it answers the need-action queries from a script
// (object and need -> score, with the need's own animation) and records what it was asked.
#include "game/ai/AIController.h"
#include "game/behaviour/NeedActionInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class GameObject;

namespace aitest
{
class ScriptedNeedMachine : public AIController, public NeedActionInterface
{
public:
    // The score of the object for the need; a cell object is scripted by its CELL.
    void Serve(uint32_t objectId, int32_t need, float score)
    {
        m_Objects[{objectId, need}] = score;
    }
    void ServeCell(int32_t cell, int32_t need, float score) { m_Cells[{cell, need}] = score; }
    void Forget(uint32_t objectId, int32_t need) { m_Objects.erase({objectId, need}); }
    // Answered in place of the need's own animation when not 0.
    AnimCode animation = ANIM_NONE;
    // Asked for what the script does not name: the score (0 or below: none).
    std::function<float(const GameObject& object, int32_t need)> rule;

    AnimCode GetObjectAction(const std::shared_ptr<GameObject>& actor,
                             const std::shared_ptr<GameObject>& object, NeedCode need,
                             float& score) override;
    AnimCode GetPlaceAction(const std::shared_ptr<GameObject>&, const cPosition&, NeedCode,
                            float& score) override
    {
        score = 0.0f;
        return ANIM_NONE;
    }
    bool IsInReach(const std::shared_ptr<GameObject>&, const cPosition&) override
    {
        ++reachQuestions;
        return inReach;
    }

    bool inReach = true;
    int32_t reachQuestions = 0;
    // (object id, need, the collision system's path-search effort and search radius at the
    // time) of each ask.
    struct Ask
    {
        uint32_t objectId;
        int32_t need;
        int32_t effort;
        int32_t radius;
    };
    std::vector<Ask> asks;

private:
    std::map<std::pair<uint32_t, int32_t>, float> m_Objects;
    std::map<std::pair<int32_t, int32_t>, float> m_Cells;
};

// Builds the need tables again (a test before may have emptied the name tables).
void EnsureNeedTables();

// Gives the actor the need (its rate, satisfaction and candidate list) at the end of its
// NEEDLIST.
void GiveNeed(GameObject& actor, int32_t need, float satisfaction);
} // namespace aitest
