#pragma once
// The game graphics system.
// Built so far: the object table with the creation, dropping and removal of object graphics
// and the single-object services; the shader constants; the ground notices are counted.
// TODO: start-up with its settings, the per-tick update and the render order are not built
// yet; until start-up exists the settings below keep their defaults.
#include "game/shell/Singleton.h"

#include "engine/main/NiPointer.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class ColorPicker;
class GameObject;
class GraphicObject;
class GraphicObjectTable;
class NiCamera;
class NiTexture;
class ScreenshotWriter;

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
    GraphicSystemImpl();
    virtual ~GraphicSystemImpl();
    GraphicSystemImpl(const GraphicSystemImpl&) = delete;
    GraphicSystemImpl& operator=(const GraphicSystemImpl&) = delete;

    // ---- object table ---------------------------------------------------------------------------
    // Registers an object with "GRAPHIC" whose id is not in the table and creates its graphic;
    // false (nothing changes) otherwise.
    bool AddObject(const std::shared_ptr<GameObject>& object);
    // Creates the graphic of a registered id that has none; whether the billboard system took
    // the object.
    bool CreateObjectGraphic(const std::shared_ptr<GameObject>& object);
    // A new graphic object built from the object's variables; null for id 0.
    NiPointer<GraphicObject> CreateGraphicObject(const std::shared_ptr<GameObject>& object);
    // Destroys the graphic of the id; the id stays registered.
    void DropGraphic(uint32_t id);
    // Unregisters the id after dropping its graphic.
    void RemoveObject(uint32_t id);
    // The object has "GRAPHIC" and its id is registered (with or without a graphic).
    bool HasGraphic(const std::shared_ptr<GameObject>& object) const;
    // Whether the id is registered.
    bool HasObject(uint32_t id) const;
    // The graphic object of the id; null when absent or without graphic.
    GraphicObject* GetGraphicObject(uint32_t id) const;
    uint32_t GetObjectCount() const;
    const GraphicObjectTable& GetObjectTable() const { return *m_Objects; }
    // Starts or stops the particle emitters below the graphic's root; nothing without one.
    void SetObjectEmitters(const std::shared_ptr<GameObject>& object, bool on);
    void SetGraphicEmitters(GraphicObject* graphic, bool on);
    // With flag 1 every graphic object's shadows are invalidated; other flags do nothing.
    void InvalidateAllShadows(int32_t flag);
    // Drops and removes every entry.
    void RemoveAllObjects();

    // ---- settings the object table reads ---------------------------------------------------------
    // TODO: read from the settings by the start-up, which is not built yet.
    bool m_DebugSwitch = false;
    bool m_ShadowsSwitch = true;
    uint8_t m_ShadowDetail = 8;
    float m_FarDistanceFactor = 1.0f;
    float m_HideDistanceFactor = 1.0f;
    float m_GlobalScale = 1.0f;
    // Rebuilds the ground-dependent scene content after the world changed.
    void NotifyNewGround() { ++m_NewGroundCount; }
    // The world's cell-change notice (acts on kind 1 only).
    void OnCellsChanged(int32_t kind, const std::set<int32_t>& cells);
    // The global shader constants: without an object the light ("LightDir", "LightAmbient",
    // "LightDiffuse", "LightSpecular") and, with a camera, "CamPos"; with an object its own
    // ("AnimalDepth" and "LayerLerpFac" for animated models, "AlphaFac" for all).
    void SetFrameShaderConstants(const NiCamera* camera, const ShaderConstantObject* object);

    // The ground point under the mouse in world units; valid false when the mouse is not over
    // the ground. TODO: refreshed by the picking once it exists; until then set by whoever
    // drives the mouse.
    struct GroundPoint
    {
        bool valid = false;
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    GroundPoint m_MouseGroundPoint;

    int32_t m_NewGroundCount = 0;
    int32_t m_HeightNotices = 0;

    // ---- colour picking and screenshots (GraphicSystemPicking.cpp, Screenshots.cpp) -------------
    // TODO: GraphicSystemImpl::Initialize and Terminate call these once the start-up exists;
    // until then the application's start-up and shutdown do.
    // Creates the colour picker on the current renderer (a picker that exists is kept); false
    // without a renderer.
    bool InitializePicker();
    // Creates the screenshot writer on the current renderer (one that exists is kept); false
    // without a renderer.
    bool CreateScreenshotWriter();
    // Releases the picker and deletes the writer.
    void ReleaseCaptures();
    // The picker re-reads its target after a device reset (before: true ahead of the reset).
    void OnCapturesDeviceReset(bool before);
    ColorPicker* GetColorPicker() const;
    ScreenshotWriter* GetScreenshotWriter() const;
    // The id of the game object under the screen position (pixels from the top left), reported
    // as its outermost owner through PARENTID; 0 when nothing is there or picking cannot run.
    // Main thread, outside the renderer's scene.
    uint32_t PickObject(uint32_t x, uint32_t y);
    // Copies the back buffer into the target texture (when given) and, unless captureOnly,
    // writes it (or its centred square as a thumbnail) to folder\name plus the writer's
    // extension; an empty folder is "screenshots", an empty name "KRV2_" with the local date
    // and time. Path separators and ".." are taken out of the name.
    void SaveScreenshot(const std::u16string& folder, const std::u16string& name,
                        NiPointer<NiTexture> target, bool captureOnly, bool thumbnail);

private:
    struct Captures;
    struct CapturesDeleter
    {
        void operator()(Captures* captures) const;
    };
    std::unique_ptr<Captures, CapturesDeleter> m_Captures;

    // Releases the graphic's shadows, lighting and "ID" datum; the caller drops its reference.
    void DestroyGraphicObject(GraphicObject* graphic);

    std::unique_ptr<GraphicObjectTable> m_Objects;
};

TAMBER_DECLARE_SYSTEM(GRAPHICSYSTEM, GraphicSystemImpl)
