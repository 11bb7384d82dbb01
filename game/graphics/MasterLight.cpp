/*
 * Keeps one shared pointer to the master light's object in a function-local static, empty until
 * SetMasterLight stores one.
 */
#include "game/graphics/MasterLight.h"

namespace lights
{
namespace
{
std::shared_ptr<GameObject>& Master()
{
    static std::shared_ptr<GameObject> master;
    return master;
}
} // namespace

std::shared_ptr<GameObject> GetMasterLight()
{
    return Master();
}

void SetMasterLight(const std::shared_ptr<GameObject>& light)
{
    Master() = light;
}
} // namespace lights
