// The controller of each slot of a new controller manager.
#include "game/construction/BuildController.h"
#include "game/construction/BuildControllerManager.h"
#include "game/construction/WayBuildController.h"

std::unique_ptr<BuildController> CreateBuildController(int32_t slot)
{
    switch (slot)
    {
    case BuildControllerManager::kWay:
        return std::make_unique<WayBuildController>();
    // TODO: the fence, bridge, catwalk and rail controllers; their slots stay empty (a
    // selected empty slot handles nothing) until they are built.
    default:
        return nullptr;
    }
}
