#pragma once
// One game object alone in an offscreen texture, framed by a camera of its own: the lexicon's
// turning preview of an animal or a plant (1024 x 512) and the object panel's picture of the
// selected object (256 x 256). The owner creates it, chooses the object (built from its object
// file, or an existing object by id) and calls Render every frame; with the turntable set the
// object turns by 36 degrees per second of game time and its animation runs. Plants are seen
// from the main camera's direction. Main thread only, outside the frame's open scene.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <memory>
#include <string>

class GameObject;
class GraphicObject;
class NiCamera;
class NiRenderedTexture;

class NiRenderer;

// A camera for offscreen pictures on the renderer, with the near and far planes given.
NiPointer<NiCamera> CreatePictureCamera(NiRenderer* renderer, float nearPlane, float farPlane);

// A game object built from its object file for a picture of it alone: no part of the game, so
// not filed with the game-object manager, but with a new id so that its graphic can be made.
// Null, with "# in # not found" in the debug log (as from `logFile`), when the file has no such
// item; null also when the object has no GRAPHIC.
std::shared_ptr<GameObject> CreatePictureObject(const std::string& name, const std::string& folder,
                                                const char16_t* logFile);

class RenderTexture
{
public:
    static constexpr float kNear = 10.0f;
    static constexpr float kFar = 2000.0f;

    RenderTexture();
    // Release.
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // Every member empty, without releasing anything through the graphic system.
    void Clear();
    // A camera on the renderer (near 10, far 2000) and a target of the size (powers of two);
    // false without a renderer.
    bool Create(uint32_t width, uint32_t height);
    // Replaces the target and clears it to the background colour; nothing without a renderer.
    void CreateTarget(uint32_t width, uint32_t height);
    // Previews a new object built from its object file: "# in # not found" in the debug log
    // when the file has no such item; false also for an object without GRAPHIC or graphic.
    bool SetObject(const std::string& name, const std::string& folder, int32_t morphState);
    // Previews an existing game object; true at once when it is already shown.
    bool SetObjectById(uint32_t id);
    // Draws the object into the target; false when nothing was drawn (not created, no graphic,
    // a target that cannot be selected, or an object without extents to frame).
    bool Render();
    // Drops the previewed object; its graphic goes through the graphic system.
    void ReleaseObject();
    // Releases the camera, the target and the object; Create may run again.
    void Release();

    NiCamera* GetCamera() const;
    NiRenderedTexture* GetTarget() const;
    const std::shared_ptr<GameObject>& GetObject() const { return m_Object; }
    GraphicObject* GetGraphicObject() const;
    float GetTurnAngle() const { return m_TurnAngle; }
    bool HasGraphicObject() const { return m_HasGraphicObject; }
    bool IsCreated() const { return m_Created; }

    // Turns the object and runs its animation on every render; set by the owner after Create.
    bool m_Turntable = false;

private:
    // Places the camera before the object; false when the object has no extent to frame.
    bool PlaceCamera();

    NiPointer<NiCamera> m_Camera;
    NiPointer<NiRenderedTexture> m_Target;
    std::shared_ptr<GameObject> m_Object;
    NiPointer<GraphicObject> m_Graphic;
    float m_TurnAngle = 0.0f;
    bool m_HasGraphicObject = false;
    bool m_Created = false;
};
