#include "game/behaviour/StaffAIController.h"

#include "game/ai/InfluenceArea.h"

// TODO: the states, the job search and approach and the condition labels are still to come;
// until then the machine answers nothing and starts no walk.

bool StaffAIController::ProcessState(const ObjectPtr&, StateEvent, AIMessage*, int32_t)
{
    return false;
}

bool StaffAIController::OnMachineStart()
{
    return true;
}

void StaffAIController::OnMachineStop() {}

bool StaffAIController::OnObjectRemoved(const ObjectPtr&)
{
    return true;
}

bool StaffAIController::DoWork(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

AnimCode StaffAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr&, NeedCode,
                                            float& score)
{
    score = 0.0f;
    return ANIM_NONE;
}

AnimCode StaffAIController::FindObjectAction(const ObjectPtr& staff, const ObjectPtr& target,
                                             float& score)
{
    return NeedActionInterface::FindObjectAction(staff, target, score);
}

AnimCode StaffAIController::FindPlaceAction(const ObjectPtr& staff, const cPosition& position,
                                            float& score)
{
    return NeedActionInterface::FindPlaceAction(staff, position, score);
}

AnimCode StaffAIController::GetPlaceAction(const ObjectPtr&, const cPosition&, NeedCode,
                                           float& score)
{
    score = 0.0f;
    return ANIM_NONE;
}

bool StaffAIController::IsInReach(const ObjectPtr&, const cPosition&)
{
    return false;
}

bool StaffAIController::FindJob(const ObjectPtr&, NeedCode&, bool& run, bool& door)
{
    run = false;
    door = false;
    return false;
}

bool StaffAIController::StartJobAt(const ObjectPtr&, const ObjectPtr&, AnimCode, bool& run,
                                   bool& door)
{
    run = false;
    door = false;
    return false;
}

bool StaffAIController::StartJobAt(const ObjectPtr& staff, const ObjectPtr& target,
                                   AnimCode animation)
{
    bool run = false;
    bool door = false;
    return StartJobAt(staff, target, animation, run, door);
}

bool StaffAIController::TryPlaceAction(const ObjectPtr&, const cPosition&, NeedCode, float& score)
{
    score = 0.0f;
    return false;
}

bool StaffAIController::StartIndoorJob(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

bool StaffAIController::EnterPassage(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

bool StaffAIController::ContinuePassage(const ObjectPtr&, const ObjectPtr&, bool& more)
{
    more = false;
    return false;
}

cPosition StaffAIController::GetInfluenceCentre(const std::shared_ptr<GameObject>& staff)
{
    return InfluenceArea::GetInfluencePosition(staff);
}

float StaffAIController::GetInfluenceRadius(const std::shared_ptr<GameObject>& staff)
{
    return InfluenceArea::GetInfluenceRadius(staff);
}

float StaffAIController::GetMaxInfluenceRadius(const std::shared_ptr<GameObject>&)
{
    return 0.0f;
}

void StaffAIController::GetStaffConditionLabels(const ObjectPtr&, int32_t) {}

AnimCode StaffAIController::IdleAnimation(int64_t)
{
    return static_cast<AnimCode>(110);
}

bool StaffAIController::GoIdleAtCentre(const ObjectPtr&)
{
    return false;
}

bool StaffAIController::GoToHomeDoor(const ObjectPtr&)
{
    return false;
}
