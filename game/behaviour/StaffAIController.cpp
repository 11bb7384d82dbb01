#include "game/behaviour/StaffAIController.h"

#include "game/ai/InfluenceArea.h"

cPosition StaffAIController::GetInfluenceCentre(const std::shared_ptr<GameObject>& staff)
{
    return InfluenceArea::GetInfluencePosition(staff);
}

float StaffAIController::GetInfluenceRadius(const std::shared_ptr<GameObject>& staff)
{
    return InfluenceArea::GetInfluenceRadius(staff);
}
