#include "game/construction/WayBuildController.h"

WayBuildController::~WayBuildController() = default;

bool WayBuildController::Start(ObjectPtr)
{
    return false;
}

bool WayBuildController::Preview(ObjectPtr)
{
    return false;
}

bool WayBuildController::Commit(ObjectPtr)
{
    return false;
}

bool WayBuildController::Stop()
{
    return true;
}

uint32_t WayBuildController::CreatePin(const std::string&, const cPosition&, float)
{
    return 0;
}

void WayBuildController::SetWidth(const ObjectPtr&) {}

void WayBuildController::MovePin(uint32_t, const ObjectPtr&) {}

void WayBuildController::DestroyPin(uint32_t& pin)
{
    pin = 0;
}
