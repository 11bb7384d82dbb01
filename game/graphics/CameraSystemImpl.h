#pragma once
// The camera system: every camera game object (bool variable CAMERA) gets an engine camera
// under a node of its own, rebuilt from the object's variables on request. The node carries
// the camera's body (TRANSLATION, ROTATION), the camera below it the eye (OFFSET, HEADING) and
// the frustum (NEARPLANE, FARPLANE, ZOOM, ASPECT) and looks along its local +x axis. One camera
// is the master camera, through which every frame is drawn.
//
// The table maps object ids to camera nodes in 13 buckets (id modulo 13), walked bucket by
// bucket and each bucket's chain in order: SelectNextMaster and SetMasterByName follow that
// order. Main thread only.
#include "engine/main/Matrix33.h"
#include "engine/main/NiPoint3.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameObject;
class NiCamera;
class NiNode;

class CameraSystemImpl
{
public:
    // Also raises the engine's camera limits: near planes of at least 1.0 and far / 100000.
    CameraSystemImpl();
    virtual ~CameraSystemImpl();
    CameraSystemImpl(const CameraSystemImpl&) = delete;
    CameraSystemImpl& operator=(const CameraSystemImpl&) = delete;

    // Empties the table and makes a camera object of every item of the object folder
    // "camera", placed over the map's centre; the one named "master" becomes the master
    // camera. Always true.
    bool Initialize();
    // Gives a camera object its camera node (replacing any it had); false for an object
    // without a set CAMERA or when the engine objects cannot be made.
    bool AddCamera(const std::shared_ptr<GameObject>& object);
    // Rebuilds the object's camera node from its variables; nothing without a node.
    void UpdateCamera(const std::shared_ptr<GameObject>& object);
    // UpdateCamera for every entry whose object still exists (other entries stay).
    void UpdateAllCameras();
    // Removes the id's entry; false when it has none. The master id stays.
    bool RemoveCamera(uint32_t id);
    void RemoveAllCameras();

    uint32_t GetMaster() const { return m_Master; }
    // Not checked against the table.
    void SetMaster(uint32_t id) { m_Master = id; }
    // The master's engine camera; null when the master id has no node.
    NiCamera* GetMasterCamera() const;
    // The next id after the master in table order; the first id after the last entry or when
    // the master has no entry; nothing for an empty table.
    void SelectNextMaster();
    // The first table entry whose object's name equals the name becomes the master; false
    // when there is none.
    bool SetMasterByName(const std::string& name);
    // Moves the object sideways (TRANSLATION x and y) so that the master camera's view meets
    // the plane z = c at (a, b); false, changing nothing, when the view does not point down.
    bool LookAtGroundPoint(const std::shared_ptr<GameObject>& object, float a, float b, float c);

    // The master camera's world rotation and translation at its last update.
    const Matrix33& GetMasterRotation() const { return m_MasterRotation; }
    const NiPoint3& GetMasterTranslation() const { return m_MasterTranslation; }

    // The id's camera node, null when it has none.
    NiNode* GetCameraNode(uint32_t id) const;
    bool HasCamera(uint32_t id) const { return GetCameraNode(id) != nullptr; }
    uint32_t GetCameraCount() const;
    // The ids in table order.
    std::vector<uint32_t> GetCameraIds() const;

private:
    struct Table;
    std::unique_ptr<Table> m_Table;
    uint32_t m_Master = 0;
    Matrix33 m_MasterRotation;
    NiPoint3 m_MasterTranslation;
};

TAMBER_DECLARE_SYSTEM(CAMERASYSTEM, CameraSystemImpl)
