#pragma once
// The camera system.
// TODO: only the calls of the game-object manager and the save game: cameras are the ids of
// registered camera objects (bool variable CAMERA), the master camera is an id. Camera nodes,
// their movement and the views are not built yet.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>

class GameObject;

class CameraSystemImpl
{
public:
    CameraSystemImpl() = default;
    virtual ~CameraSystemImpl() = default;

    // Clears the camera table and registers every game object with CAMERA; the first of them
    // whose bool variable "master" is set becomes the master camera.
    bool Initialize();
    // Registers a camera object; nothing for other objects.
    void AddCamera(const std::shared_ptr<GameObject>& object);
    // Erases the object's camera; true when there was one.
    bool RemoveCamera(uint32_t id);

    uint32_t GetMaster() const { return m_Master; }
    void SetMaster(uint32_t id) { m_Master = id; }
    // The master camera's id when that camera is registered, else null.
    const uint32_t* GetMasterCamera() const;
    bool HasCamera(uint32_t id) const { return m_Cameras.count(id) != 0; }

    int32_t m_InitializeCount = 0;

private:
    std::set<uint32_t> m_Cameras;
    uint32_t m_Master = 0;
};

TAMBER_DECLARE_SYSTEM(CAMERASYSTEM, CameraSystemImpl)
