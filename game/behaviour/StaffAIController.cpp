#include "game/behaviour/StaffAIController.h"

cPosition StaffAIController::GetInfluenceCentre(const std::shared_ptr<GameObject>&)
{
    return cPosition{};
}

float StaffAIController::GetInfluenceRadius(const std::shared_ptr<GameObject>&)
{
    return 0.0f;
}
