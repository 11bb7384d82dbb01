#pragma once
// The game graphics system.
// TODO: only the calls of the game-object manager, the world and the save game: the objects
// handed to AddObject are remembered by id, the removal step forgets them, and the ground
// notices are counted. Graphic objects, the scene and drawing are not built yet.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>

class GameObject;
class NiCamera;

// What the per-object shader constants read of a graphic object.
struct ShaderConstantObject
{
    int32_t kind = 0; // resource kind; 6 is an animated model
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float halfHeight = 0.0f;    // z of the half extents (DIMENSION)
    float textureWeight = 0.0f; // TEXTUREWEIGHT
    float cameraDistance = 0.0f;
    float cullDistance = 0.0f;
};

class GraphicSystemImpl
{
public:
    GraphicSystemImpl() = default;
    virtual ~GraphicSystemImpl() = default;

    // Creates and registers the object's graphic object unless it has one.
    void AddObject(const std::shared_ptr<GameObject>& object);
    // Drops the object's graphic object; true when there was one.
    bool RemoveObject(uint32_t id);
    bool HasObject(uint32_t id) const { return m_Objects.count(id) != 0; }
    // Rebuilds the ground-dependent scene content after the world changed.
    void NotifyNewGround() { ++m_NewGroundCount; }
    // The world's cell-change notice (acts on kind 1 only).
    void OnCellsChanged(int32_t kind, const std::set<int32_t>& cells);
    // The global shader constants: without an object the light ("LightDir", "LightAmbient",
    // "LightDiffuse", "LightSpecular") and, with a camera, "CamPos"; with an object its own
    // ("AnimalDepth" and "LayerLerpFac" for animated models, "AlphaFac" for all).
    void SetFrameShaderConstants(const NiCamera* camera, const ShaderConstantObject* object);

    int32_t m_NewGroundCount = 0;
    int32_t m_HeightNotices = 0;

private:
    std::set<uint32_t> m_Objects;
};

TAMBER_DECLARE_SYSTEM(GRAPHICSYSTEM, GraphicSystemImpl)
