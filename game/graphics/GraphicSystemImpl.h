#pragma once
// The game graphics system: the object table with the creation, dropping and removal of object
// graphics and the single-object services (GraphicSystemObjects.cpp); the shader constants; the
// frame, the per-tick update and the render order, with billboards, icons and tags
// (GraphicSystemFrame.cpp, GraphicSystemBillboards.cpp); start-up, settings and switches
// (GraphicSystemStartup.cpp); services and debug views (GraphicSystemServices.cpp); colour
// picking and screenshots (GraphicSystemPicking.cpp, Screenshots.cpp).
#include "game/graphics/ReflectionRecord.h"
#include "game/shell/Singleton.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBillboardSystem;
struct EventData;
class FrameRateMeter;

class ColorPicker;
class GameObject;
class GraphicFrameSiblings;
struct GraphicFrameLists;
class GraphicObject;
class GraphicObjectTable;
class GraphicSiblings;
class NiAlphaAccumulator;
class NiAVObject;
class NiCamera;
class NiNode;
class NiScreenGeometry;
class NiWireframeProperty;
class PostProcess;
struct PostProcessValues;
class SpriteRepository;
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

    // ==== start-up, shut-down, settings and switches (GraphicSystemStartup.cpp) ==================
    // Brings up the render layer and the sibling systems that draw the world; false with an
    // error logged when a step fails (later steps do not run).
    bool Initialize();
    // Tears everything down again; nothing when not initialized.
    bool Terminate();
    bool IsInitialized() const { return m_Initialized; }
    // Sets the four sampler shader constants from a filter kind and a wanted anisotropy,
    // clamped to what the device offers.
    void SetSamplerFilters(uint32_t kind, uint32_t maxAnisotropy);
    bool InitializePicker();
    // true before and false after the device is reset; always true.
    bool OnDeviceReset(bool before);

    // The render switches (true = on); the frame reads them.
    bool m_FrameShaderConstantsSwitch = true;
    bool m_PickingSwitch = true;
    bool m_UpdateSwitch = true;
    bool m_DebugSwitch = false;
    bool m_GroundSwitch = true;
    bool m_WaterSwitch = true;
    bool m_ShadowsSwitch = true;
    bool m_SkydomeSwitch = true;
    bool m_FogSwitch = true;
    // The display flag word: bit 0 draws the object icons (the HUD's icon switch).
    static constexpr uint32_t kDisplayObjectIcons = 1;
    uint32_t m_DisplayFlags = kDisplayObjectIcons;
    uint8_t m_ShadowDetail = 8; // taken from the settings at start-up
    float m_GlobalScale = 1.0f; // 0 to 10
    float m_FarDistanceFactor = 1.0f;
    float m_HideDistanceFactor = 1.0f;
    // The renderer's device-reset count last seen by the shadow refresh: shadows are redrawn
    // from scratch only when the renderer's count moved on.
    uint32_t m_DeviceResetCount = 0;
    // Depth of the camera below the water surface; above 0 is under water.
    float m_CameraWaterDepth = 0.0f;
    bool m_FrameRateShown = false;
    bool m_GroundView = false;
    float m_GlobalDecay = 0.0f;
    NiAlphaAccumulator* GetAlphaAccumulator() const;
    NiWireframeProperty* GetWireframeProperty() const;
    FrameRateMeter* GetFrameRateMeter() const { return m_FrameRate.get(); }
    NiAVObject* GetDebugRoot() const;

    bool ToggleUpdate();
    bool ToggleGround();
    bool ToggleWater();
    bool ToggleSkydome();
    bool ToggleShadows();
    void SetShadows(bool on);
    bool ToggleDebug();
    bool IsWireframe() const;
    void ChangeGlobalLOD(bool up);
    void ChangeGlobalScale(bool up);
    void SetWaterEffectValue(uint32_t index, float value);
    float GetWaterEffectValue(uint32_t index) const;

    // The sibling systems the start-up and shut-down call; tests put recorders in place.
    void SetSiblings(std::unique_ptr<GraphicSiblings> siblings);
    GraphicSiblings& Siblings();

    // ==== services, switches and debug views (GraphicSystemServices.cpp) ========================
    // The ground point under a screen point; hit false (and the origin)
    // when there is none.
    NiPoint3 GetGroundPoint(NiCamera* camera, uint32_t x, uint32_t y, bool& hit);
    // The world transform of the named node below the object's graphic: rotation (3 x 3, row
    // by row), translation and scale, 13 floats. False without graphic, root or node.
    bool GetNodeWorldTransform(const std::shared_ptr<GameObject>& object, const char* name,
                               float out[13]);
    void UpdateGround(NiCamera* camera);
    // Redraws the shadows of the objects whose turn it is this tick; all shadows are redrawn
    // from scratch after a device reset.
    void RefreshShadows(NiCamera* camera);
    // Swaps the master light's colours for the water's while the camera is under water.
    void UpdateUnderwater(float depth);
    void SetGroundView(bool on);
    void SetWindStrength(float strength);
    // Whether the render step clears the colour as well as the depth.
    bool NeedsBackgroundClear();
    uint32_t EstimateMemory();
    void SetWireframe(bool on);
    bool ToggleFog();
    bool ChangeGlobalDecay(bool up);
    bool ReassignLights();
    bool ToggleFrameRate();
    struct RenderStatistics
    {
        uint32_t objects = 0;
        uint32_t triangles = 0;
        uint32_t vertices = 0;
        uint32_t averageRate = 0; // over the last frames
        float lowestRate = 0.0f;
        float rate = 0.0f;
        float highestRate = 0.0f;
    };
    void GetRenderStatistics(RenderStatistics& statistics) const;
    bool GetPostProcessMode() const;
    // The high-quality bloom: the pass is released and initialised again with its new side.
    void SetPostProcessMode(bool on);

    // ---- the bloom pass (GraphicSystemPostProcess.cpp) ------------------------------------------
    // Makes the pass and initialises it; false (and no pass) when that fails.
    bool CreatePostProcess();
    void DeletePostProcess();
    // Frees the frame's batches and buckets (at shut-down).
    void ReleaseRenderLists();
    // Release before a device reset (before true), initialise after it.
    void OnPostProcessDeviceReset(bool before);
    // Runs the bloom over the back buffer for the camera when the pass exists and is
    // initialised; otherwise nothing. The scene is drawn and no scene is open.
    void ApplyPostProcess(NiCamera* camera);
    PostProcess* GetPostProcess() const { return m_PostProcessPass.get(); }
    // The process-wide bloom tuning, for the developer dialog.
    PostProcessValues& GetPostProcessValues();
    bool IsUnderwater() const { return m_Underwater; }
    // The debug view of the cells that hold objects, in highlight layer 1 and as coloured
    // arrows under the debug root; off removes both.
    void ShowCellObjects(bool on);
    // A line drawn once, in the current frame, for the camera: from 100 units along the ray
    // through the screen point to the object's graphic at the ground height under it, in the
    // colour (r, g, b). Nothing without a camera, a graphic of the id or a ray.
    void DrawDebugLine(NiCamera* camera, uint32_t x, uint32_t y, uint32_t id, uint8_t r, uint8_t g,
                       uint8_t b);
    // Which object kind a cell is shown by, given the kinds it holds (bit k for kind k): 2,
    // else 4, else 3, else 1, else 0 for none; colour is that kind's (r, g, b).
    static int32_t CellObjectKind(uint32_t kinds, float colour[3]);
    // A textured, alpha-blended screen rectangle in pixels (the caller sets the texture);
    // null unless left < right and top < bottom.
    NiPointer<NiScreenGeometry> CreateScreenRectangle(float left, float right, float top,
                                                      float bottom) const;

    // The object shown highlighted (named by the objectives' open "Selection" objective); an
    // empty name clears it.
    // The objectives' selection highlight: the name is kept; the frame's passes draw no
    // highlight of their own for it (the object shows as it always does).
    void SetHighlightObject(const std::string& name) { m_HighlightObject = name; }
    const std::string& GetHighlightObject() const { return m_HighlightObject; }

    // Rebuilds the ground-dependent scene content after the world changed.
    void NotifyNewGround();
    // Tick handlers registered at start-up: the per-object update (every tick, against the
    // master camera at the AI system's game time) and the debug update (every 25th tick). Both
    // return false so that other handlers see the tick.
    bool Update(const EventData& event);
    bool UpdateDebugGraphics(const EventData& event);
    // The world's cell-change notice (acts on kind 1 only).
    void OnCellsChanged(int32_t kind, const std::set<int32_t>& cells);
    // The global shader constants: without an object the light ("LightDir", "LightAmbient",
    // "LightDiffuse", "LightSpecular") and, with a camera, "CamPos"; with an object its own
    // ("AnimalDepth" and "LayerLerpFac" for animated models, "AlphaFac" for all).
    void SetFrameShaderConstants(const NiCamera* camera, const ShaderConstantObject* object);

    // The ground point under the mouse in world units, refreshed by every update; valid false
    // (and the point zero) when the mouse is not over the ground.
    struct GroundPoint
    {
        bool valid = false;
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    GroundPoint m_MouseGroundPoint;

    int32_t m_NewGroundCount = 0;
    int32_t m_HeightNotices = 0;

    // ---- frame: the per-tick update and the render order ------------------------------------
    // Visibility, variable copies, missing graphics, billboards, icons and tags, the ground
    // point under the mouse. Nothing without a camera; always false.
    bool UpdateFrame(NiCamera* camera, float time);
    // Copies the game object's variables into its graphic object (changed values only).
    void UpdateObject(GraphicObject* graphic, const GameObject& object, NiCamera* camera);
    // Draws one frame for the camera; nothing without a camera or without a renderer on it.
    // A preview draws no type-0 billboards and no weather particles.
    void Render(NiCamera* camera, bool preview);
    // Objects whose object file name equals the name get the objective tag; empty: none.
    void SetTagName(const std::u16string& name) { m_TagName = name; }
    const std::u16string& GetTagName() const { return m_TagName; }
    // Five line segments forming an arrow with a cross, placed at the position, turned about z
    // by the heading (radians) and attached to the parent.
    void AddDebugArrow(NiNode* parent, const NiPoint3& position, float heading,
                       const NiColor& color);
    // Whether the scene drawn by Render covers the whole screen, so that the frame need not
    // clear the colour buffer.
    bool CoversScreen() const;
    // The calls into the environment and focus systems the frame makes; replaced by tests.
    GraphicFrameSiblings& GetFrameSiblings() const { return *m_FrameSiblings; }
    void SetFrameSiblings(std::unique_ptr<GraphicFrameSiblings> siblings);
    // The objects the last update found visible, with their icon indexes, farthest first.
    struct VisibleEntry
    {
        GraphicObject* object = nullptr;
        uint32_t icon = 0;
    };
    const std::vector<VisibleEntry>& GetVisibleList() const { return m_Visible; }

    // ---- billboards, object icons and objective tags -----------------------------------------
    // Builds (or loads from the cache) the sprite sets and makes the billboard system; always
    // true. Only with the billboard-texture feature.
    bool InitializeBillboards();
    // The sprite of each icon index 1 to 8; entry 0 is 0.
    bool InitializeObjectIcons();
    // Deletes the billboard system and the sprite repository.
    void TerminateBillboards();
    CBillboardSystem* GetBillboardSystem() const { return m_BillboardSystem.get(); }
    SpriteRepository* GetSpriteRepository() const { return m_SpriteRepository.get(); }
    const std::vector<uint16_t>& GetIconSprites() const { return m_IconSprites; }

    // ---- frame state ---------------------------------------------------------------------------
    uint8_t m_AlphaSteps = 4;
    uint16_t m_TagSprite = 0; // the sprite index plus one; 0: none
    float m_TagAlpha = 0.75f;
    float m_TagWidth = 80.0f;
    float m_TagHeight = 3000.0f;

    // ---- colour picking and screenshots (GraphicSystemPicking.cpp, Screenshots.cpp) -------------
    // The start-up, shut-down and device reset reach these through the sibling calls.
    // Creates the colour picker on the current renderer (a picker that exists is kept); false
    // without a renderer.
    bool CreateColorPicker();
    void ReleaseColorPicker();
    // Creates the screenshot writer on the current renderer (one that exists is kept); false
    // without a renderer.
    bool CreateScreenshotWriter();
    void DeleteScreenshotWriter();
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

    // ---- the water reflection's record ----------------------------------------------------------
    // Released by Terminate.
    ReflectionRecord& GetReflection() { return m_Reflection; }
    const ReflectionRecord& GetReflection() const { return m_Reflection; }

private:
    ReflectionRecord m_Reflection;

    // The object's four debug displays on or off: bounding volumes, the footprint with the
    // outline of its path-finding agent, axes and the placement lines along its path.
    static void ShowDebugDisplays(GraphicObject& graphic, const GameObject& object, bool on);
    void QueueIcon(const VisibleEntry& entry, const NiPoint3& eye);
    void QueueBillboard(GraphicObject* graphic, const NiPoint3& eye);
    void FindMouseGroundPoint(NiCamera* camera);

    std::unique_ptr<GraphicFrameSiblings> m_FrameSiblings;
    std::unique_ptr<SpriteRepository> m_SpriteRepository;
    std::unique_ptr<CBillboardSystem> m_BillboardSystem;
    std::vector<uint16_t> m_IconSprites; // sprite index plus one per icon; 0: none
    std::u16string m_TagName;
    std::vector<VisibleEntry> m_Visible;
    std::unique_ptr<GraphicFrameLists> m_RenderLists;

    struct Captures;
    struct CapturesDeleter
    {
        void operator()(Captures* captures) const;
    };
    std::unique_ptr<Captures, CapturesDeleter> m_Captures;

    // The focus system's area markers are graphics outside the table: they are released here.
    friend class AreaMarker;
    // Render textures destroy the graphics they make for their previews.
    friend class RenderTexture;
    // Sprite sources render temporary graphics into their pictures and destroy them after.
    friend class SpriteSource;

    // Releases the graphic's shadows, lighting and "ID" datum; the caller drops its reference.
    void DestroyGraphicObject(GraphicObject* graphic);

    std::unique_ptr<GraphicObjectTable> m_Objects;

    // ==== start-up state (GraphicSystemStartup.cpp) ==============================================
    bool m_Initialized = false;
    void* m_Device = nullptr; // the renderer's device, taken at start-up
    std::unique_ptr<FrameRateMeter> m_FrameRate;
    NiPointer<NiAlphaAccumulator> m_AlphaAccumulator;
    NiPointer<NiWireframeProperty> m_Wireframe;
    NiPointer<NiAVObject> m_DebugRoot;
    float m_WaterEffectValues[3] = {0.5f, 3.0f, 0.01f};
    std::unique_ptr<GraphicSiblings> m_Siblings;
    // Which optional siblings exist: the colour picker, the bloom pass, the billboards.
    bool m_Picker = false;
    bool m_PostProcess = false;
    bool m_Billboards = false;
    bool m_PostProcessMode = false;
    std::unique_ptr<PostProcess> m_PostProcessPass;
    bool m_Underwater = false;
    float m_SavedAmbient[3] = {};
    float m_SavedDiffuse[3] = {};
    std::string m_HighlightObject;
};

TAMBER_DECLARE_SYSTEM(GRAPHICSYSTEM, GraphicSystemImpl)
