#pragma once
// The master light's game object, whose colour variables AMBIENT and DIFFUSE the level
// environment settings save and restore.
// TODO: these calls belong to LightSystemImpl (GetMasterLight; the light system picks its
// master light among the light objects) and move there when the light system is built. Until
// then the master light is the object last handed to SetMasterLight.
#include <memory>

class GameObject;

namespace lights
{
// The master light's object; empty when there is none.
std::shared_ptr<GameObject> GetMasterLight();
void SetMasterLight(const std::shared_ptr<GameObject>& light);
} // namespace lights
