#pragma once
// The light system: turns game objects into the scene's lights. Every object file of the
// "light" folder becomes a light object at start-up, and any object with LIGHT restored from a
// save game gets a light too. The lights are not in the scene graph: they light the roots
// entered into their affected-node lists.
//
// The system is itself the map from object id to light (13 buckets). The master light (the
// object named "master", id 0, built by the system and not filed with the game-object manager)
// is kept beside the map; its colours, dimmer, position, rotation and direction are copied out
// at every update for the environment rendering, the billboards, the shadows and the shader
// constants.
#include "engine/main/Matrix33.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiLight.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiTMap.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>

class GameObject;
class NiNode;

class LightSystemImpl : public NiTMap<uint32_t, NiLightPtr>
{
public:
    static constexpr uint32_t BUCKET_COUNT = 13;

    LightSystemImpl();
    ~LightSystemImpl() override;

    // Terminate, then builds the master object and every other object of the "light" folder
    // with its light and its AI controllers, and updates all lights. Always true.
    bool Initialize();
    // Drops the master object and the master light and removes every light of the map.
    void Terminate();

    // Gives the object its light when its LIGHT is set: the kind follows SPOTANGLE, ATTENUATION
    // and ROTATION (in that precedence), TRANSLATION z becomes 100000 and ROTATION the start
    // pitch and direction. The object named "master" gets the master light, any other object
    // the map's entry under its id (replacing one there). False for no object or without LIGHT.
    bool CreateLight(const std::shared_ptr<GameObject>& object);
    // Copies the object's variables into its light (the master light for id 0).
    void UpdateLight(const std::shared_ptr<GameObject>& object);
    // Updates the master light and every light whose object still exists; the lights of
    // vanished objects leave the map.
    void UpdateLights();

    // Enters the node into the affected-node list of the master light and of every light of
    // the map; false for no node.
    bool AttachAffectedNode(NiNode* node);
    // Takes the node out of all those lists.
    void DetachAffectedNode(NiNode* node);

    // The master light's object; empty before Initialize and after Terminate.
    std::shared_ptr<GameObject> GetMasterLight() const { return m_MasterObject; }
    NiLight* GetMasterLightNode() const { return m_MasterLight; }
    // The light of the id, or null.
    NiLight* GetLight(uint32_t id) const;

    // The master values, refreshed by every update of the master light.
    const Matrix33& GetMasterRotation() const { return m_MasterRotation; }
    const NiPoint3& GetMasterPosition() const { return m_MasterPosition; }
    const NiColor& GetMasterAmbient() const { return m_MasterAmbient; }
    const NiColor& GetMasterDiffuse() const { return m_MasterDiffuse; }
    const NiColor& GetMasterSpecular() const { return m_MasterSpecular; }
    float GetMasterDimmer() const { return m_MasterDimmer; }
    // Unit length: the master rotation applied to the x axis.
    const NiPoint3& GetMasterDirection() const { return m_MasterDirection; }

private:
    std::shared_ptr<GameObject> m_MasterObject;
    NiLightPtr m_MasterLight;
    Matrix33 m_MasterRotation;
    NiPoint3 m_MasterPosition{0.0f, 0.0f, 0.0f};
    NiColor m_MasterAmbient{0.0f, 0.0f, 0.0f};
    NiColor m_MasterDiffuse{0.0f, 0.0f, 0.0f};
    NiColor m_MasterSpecular{0.0f, 0.0f, 0.0f};
    float m_MasterDimmer = 1.0f;
    NiPoint3 m_MasterDirection{0.0f, 0.0f, 0.0f};
};

TAMBER_DECLARE_SYSTEM(LIGHTSYSTEM, LightSystemImpl)
