// The controller of each slot of a new controller manager.
#include "game/construction/BuildController.h"
#include "game/construction/BridgeBuildController.h"
#include "game/construction/BuildControllerManager.h"
#include "game/construction/CatwalkBuildController.h"
#include "game/construction/FenceBuildController.h"
#include "game/construction/RailBuildController.h"
#include "game/construction/WayBuildController.h"

// Maps a slot number to a newly made controller that the caller owns, and gives null for a number
// outside the named slots; the manager's constructor calls it once for each slot, so a new
// controller class needs a case here to be part of a new manager.
std::unique_ptr<BuildController> CreateBuildController(int32_t slot)
{
    switch (slot)
    {
    case BuildControllerManager::kFence:
        return std::make_unique<FenceBuildController>();
    case BuildControllerManager::kBridge:
        return std::make_unique<BridgeBuildController>();
    case BuildControllerManager::kCatwalk:
        return std::make_unique<CatwalkBuildController>();
    case BuildControllerManager::kWay:
        return std::make_unique<WayBuildController>();
    case BuildControllerManager::kRail:
        return std::make_unique<RailBuildController>();
    default:
        return nullptr;
    }
}
