#pragma once
// The render object of one game object: the scene graph built from the object's graphic
// resource (an upright image quad, a scene file, an animated model or a tree), its transform,
// levels of detail, animation and wind, and the dirty flags through which the per-frame
// synchronisation reaches the scene graph only where something changed. Beside its own update
// it takes part in the frame's passes (culling, batches, shadows, tree geometry, picking) and
// shows debug displays (footprint, volumes, axes, placement lines, wireframe).
#include "engine/main/Matrix33.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ActorManager;
class CSpeedTreeWrapper;
class GraphicDataEntry;
class NiAVObject;
class NiCamera;
class NiGeometry;
class NiLODNode;
class NiNode;
class NiRangeLODData;
class NiRenderer;
class NiShader;
class NiTexture;
class NiTriShape;
class NiTriStrips;
class NiWireframeProperty;
class ShadowGeometry;
class iPath;

class GraphicObject : public NiRefObject
{
public:
    // The frame's render batch as a graphic object feeds it: the model data and shared render
    // state of the first geometry of a batch, then every geometry as a shape or as strips (the
    // frame's batched pass implements it over the renderer).
    class Batch
    {
    public:
        virtual ~Batch() = default;
        virtual void SetModelData(NiGeometry* geometry) = 0;
        virtual void SetRenderState(NiGeometry* geometry) = 0;
        virtual void AddShape(NiTriShape* shape) = 0;
        virtual void AddStrips(NiTriStrips* strips) = 0;
    };

    // The slot of the game's shader table (null when the shader is not available).
    static NiShader* GetShader(int32_t number);
    // Whether trees take their wind on the graphics card (the process-wide tree wind mode is
    // "hw"); the frame's tree pass and the objects' tree drawing both read it.
    // TODO: the plant system sets the mode from the wind-usage option when it starts its wind;
    // its wind and trees are not built yet (game/environment/PlantSystemImpl), so nothing but
    // tests sets it and trees take no wind on the card.
    static void SetShaderDrivenTrees(bool on);
    static bool ShaderDrivenTrees();

    // Companion shaders of a shader number; 0 where it has none.
    static int32_t PickingShaderOf(int32_t number);
    static int32_t ShadowShaderOf(int32_t number);

    GraphicObject();
    ~GraphicObject() override;
    GraphicObject(const GraphicObject&) = delete;
    GraphicObject& operator=(const GraphicObject&) = delete;

    // ---- loading ------------------------------------------------------------------------------
    // False, with nothing shown, when already loaded, for a bare sequence file or when the
    // build of the resource's kind fails. A name the table does not know shows "warning".
    bool LoadGraphic(const std::string& name, const std::string& group);
    // False when not loaded.
    bool UnloadGraphic();
    // The per-frame update; a negative time keeps the stored one. Nothing without a root.
    void Update(float time, NiCamera* camera);

    // ---- setters: each raises its flag only when the value changes ----------------------------
    void SetPosition(float x, float y, float z);
    void SetFrontPoint(float x, float y, float z);
    void SetBackPoint(float x, float y, float z);
    void SetPivotRotation(float x, float y, float z);
    void SetRotation(float x, float y, float z);
    void SetDimension(float x, float y, float z);
    void SetTimeScale(float scale);
    void SetDecay(float decay);
    void SetLoop(bool loop);
    void SetPlay(bool play) { m_Play = play; }
    bool IsPlaying() const { return m_Play; }
    void SetShadowGround(NiAVObject* ground);
    // The members the object table writes directly, with their flags.
    void SetScale(float scale);
    void SetLodDistances(float nearDistance, float farDistance, float cullDistance,
                         float fourthDistance);
    void SetTextureIndex(int32_t index);
    void SetFrontSlope(float slope);
    void SetBackSlope(float slope);
    void SetAnimation(int32_t code);

    // ---- scene-graph access -------------------------------------------------------------------
    // The geometry that stands for the object at a level of detail.
    NiAVObject* GetLodGeometry(int32_t level) const;
    NiNode* GetRoot() const;
    NiAVObject* GetRootBone() const;
    NiLODNode* GetLodNode() const;
    ActorManager* GetActorManager() const;
    CSpeedTreeWrapper* GetTreeInstance() const { return m_TreeInstance.get(); }
    uint32_t GetLeafVertexCount() const { return m_LeafVertexCount; }
    uint32_t GetFrondVertexCount() const { return m_FrondVertexCount; }

    // ---- debug displays -------------------------------------------------------------------------
    void ShowFootprint(bool on, const std::vector<float>& outline);
    void ShowBoundingVolumes(bool on);
    void ShowAxes(bool on);
    void ShowPlacementLines(bool on, const iPath* shape);
    void SetWireframe(bool on);
    void PlaceDebugDisplays(float time);
    void CullDebugDisplays(NiCamera& culler);
    void ShowCollisionVolumes();
    void HideCollisionVolumes();
    void SetStencilMarking(bool on);
    NiNode* GetFootprintNode() const;
    NiAVObject* GetBoxVolumeNode() const;
    NiAVObject* GetSphereVolumeNode() const;
    NiNode* GetAxesNode() const;
    NiNode* GetPlacementLineNode() const;
    NiWireframeProperty* GetWireframeProperty() const;

    // ---- passes -------------------------------------------------------------------------------
    void Cull(NiCamera* culler);
    void CullShadows(NiCamera& culler);
    void CreateShadows();
    ShadowGeometry* InvalidateShadows();
    void RenderShadows(NiRenderer* context);
    void DestroyShadows();
    ShadowGeometry* GetPlainShadow() const { return m_PlainShadow.get(); }
    ShadowGeometry* GetLeafShadow() const { return m_LeafShadow.get(); }
    // Not for trees; whether something was submitted.
    bool SubmitToBatch(Batch& batch, bool& first);
    // type: 0 branches, 1 fronds, 2 leaves.
    void SubmitTreeGeometryToBatch(int32_t type, Batch& batch, bool& first);
    void CullTreeGeometry(int32_t type, NiCamera& culler, bool reduce);
    void CullAllTreeGeometry(NiCamera& culler, bool reduce);
    // Shows the tree level of the type as the frame's tree pass does before batching.
    void SelectTreeLevel(int32_t type, bool reduce);
    bool IsBillboardShown() const;
    void RenderForPicking(NiRenderer* context);

    // ---- state --------------------------------------------------------------------------------
    bool IsLoaded() const { return m_Loaded; }
    void SetObjectId(uint32_t id) { m_ObjectId = id; }
    uint32_t GetObjectId() const { return m_ObjectId; }
    int32_t GetKind() const { return m_Kind; }
    int32_t GetEntryId() const { return m_EntryId; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetGroup() const { return m_Group; }
    int32_t GetShaderNumber() const { return m_ShaderNumber; }
    int32_t GetAppliedShaderNumber() const { return m_AppliedShaderNumber; }
    bool HasBlendedGeometry() const { return m_HasBlendedGeometry; }
    float GetTime() const { return m_Time; }
    int32_t GetAnimationCode() const { return m_AnimationCode; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsTimeDirty() const { return m_TimeDirty; }
    bool IsLodDirty() const { return m_LodDirty; }
    bool IsDimensionChanged() const { return m_DimensionChanged; }
    bool IsDecayChanged() const { return m_DecayChanged; }
    bool IsLoopChanged() const { return m_LoopChanged; }
    bool IsTextureVariantPending() const { return m_TextureVariantPending; }
    bool IsShadowDirty() const { return m_ShadowDirty; }
    bool IsShadowStale() const { return m_ShadowStale; }
    bool IsWindDirty() const { return m_WindDirty; }
    void MarkWindDirty() { m_WindDirty = true; }
    float GetFenceTextureWidth() const { return m_FenceTextureWidth; }
    float GetFenceTextureHeight() const { return m_FenceTextureHeight; }
    const NiPoint3& GetPosition() const { return m_Position; }
    const NiPoint3& GetRotation() const { return m_Rotation; }
    const NiPoint3& GetDimension() const { return m_Dimension; }
    float GetScale() const { return m_Scale; }
    float GetDecay() const { return m_Decay; }
    float GetNearDistance() const { return m_NearDistance; }
    float GetFarDistance() const { return m_FarDistance; }
    float GetCullDistance() const { return m_CullDistance; }
    float GetShadowCullDistance() const { return m_FourthDistance; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetTextureIndex() const { return m_TextureIndex; }
    float GetFourthDistance() const { return m_FourthDistance; }

    // Plain members the object table and the frame pass read and write.
    int32_t m_RecursionBudget = 1;
    bool m_Batch = false;
    bool m_Prepack = false;
    bool m_Copy = false;
    bool m_ShadowsEnabled = false;
    bool m_CreatedByTable = false;
    float m_CameraDistance = 0.0f;
    float m_TextureWeight = 0.0f;
    // The frame's visibility: visible as the last update decided, and the value before it.
    bool m_Visible = false;
    bool m_VisibleLastFrame = false;
    // Drawn on its own after everything else, and the game object's render mode (60: drawn
    // after the transparent geometry).
    bool m_DrawLast = false;
    int32_t m_RenderMode = 0;
    uint8_t m_ShadowSizeExponent = 8;
    bool m_Billboard = false;
    bool m_Jamb = false;
    bool m_Fence = false;
    bool m_Particle = false;
    bool m_Outdoor = true;
    float m_WindStrength = 0.5f;
    bool m_PropertiesDirty = false;
    bool m_EffectsDirty = false;

private:
    // Texel size; a texture the renderer has not prepared is prepared first.
    static void MeasureTexture(NiTexture* texture, float& width, float& height);
    bool BuildImageQuad(GraphicDataEntry* entry);
    bool BuildSceneFile(GraphicDataEntry* entry);
    bool BuildModel(GraphicDataEntry* entry);
    bool BuildTree(GraphicDataEntry* entry);
    void UpdateImageQuad();
    void UpdateSceneFile();
    void UpdateModel(NiCamera* camera);
    void UpdateTree();
    void ApplyTransform(const NiPoint3& angles);
    void RefreshPropertiesAndEffects();
    // Ranges of the level-of-detail data; sorted: by the authored near distances.
    void SetLodRanges(NiRangeLODData& data, bool sorted) const;
    void ReleaseTreeTextures();
    bool BuildTextureNode(const std::string& base, const std::string* second,
                          NiPointer<NiNode>& node);

    // Fences and jambs.
    void PrepareFence();
    void ShiftFenceTexture();
    void StretchFence();
    void JambTilt(float& x, float& y) const;
    // The geometry of the resource's own file node and of the root, depth first; false when
    // the file node cannot be had.
    bool FenceGeometryPairs(std::vector<NiGeometry*>& file, std::vector<NiGeometry*>& own) const;

    // Debug displays, shadows and passes.
    bool SearchBatch(NiNode* node, Batch& batch, bool& first);
    NiNode* TreeGeometryNode(int32_t type) const;
    void ReduceLeaves(NiAVObject* level, uint32_t levelIndex);

    std::string m_Group;
    std::string m_Name;
    int32_t m_Kind = 0;
    int32_t m_EntryId = -1;
    float m_FenceTextureWidth = 0.0f;
    float m_FenceTextureHeight = 0.0f;
    NiPointer<NiNode> m_Root;
    NiPointer<NiAVObject> m_RootBone;
    uint32_t m_ObjectId = 0;
    bool m_Loaded = false;
    std::unique_ptr<ShadowGeometry> m_PlainShadow;
    std::unique_ptr<ShadowGeometry> m_LeafShadow;
    NiPointer<NiAVObject> m_ShadowGround;
    float m_Scale = 1.0f;
    NiPoint3 m_Position;
    NiPoint3 m_FrontPoint;
    NiPoint3 m_BackPoint;
    NiPoint3 m_PivotRotation;
    NiPoint3 m_Rotation;
    bool m_TransformDirty = false;
    Matrix33 m_RotationX;
    Matrix33 m_RotationY;
    Matrix33 m_RotationZ;
    Matrix33 m_RotationMatrix;
    float m_FrontSlope = 0.0f;
    bool m_FrontSlopeChanged = false;
    float m_BackSlope = 0.0f;
    bool m_BackSlopeChanged = false;
    NiPoint3 m_Dimension;
    bool m_DimensionChanged = false;
    bool m_WireframeOn = false;
    NiPointer<NiWireframeProperty> m_Wireframe;
    NiPointer<NiNode> m_FootprintNode;
    bool m_FootprintOn = false;
    NiPointer<NiAVObject> m_BoxVolumeNode;
    NiPointer<NiAVObject> m_SphereVolumeNode;
    bool m_BoundingVolumesOn = false;
    NiPointer<NiNode> m_PlacementLineNode;
    bool m_PlacementLinesOn = false;
    NiPointer<NiNode> m_AxesNode;
    bool m_AxesOn = false;
    NiPointer<NiLODNode> m_LodNode;
    float m_NearDistance = 1000.0f;
    float m_FarDistance = 10000.0f;
    float m_CullDistance = 1000000000.0f;
    float m_FourthDistance = 0.0f;
    bool m_LodDirty = false;
    NiPointer<ActorManager> m_ActorManager;
    float m_Time = 0.0f;
    float m_TimeScale = 1.0f;
    bool m_TimeDirty = false;
    int32_t m_AnimationCode = 0;
    bool m_Play = false;
    bool m_Loop = false;
    bool m_LoopChanged = false;
    int32_t m_FenceOffsets[3] = {0, 0, 0};
    float m_Decay = 0.0f;
    bool m_DecayChanged = false;
    bool m_WindDirty = false;
    std::unique_ptr<CSpeedTreeWrapper> m_TreeInstance;
    uint32_t m_LeafVertexCount = 0;
    uint32_t m_FrondVertexCount = 0;
    // The tree's textures this object took from the table, one entry per use.
    std::vector<std::string> m_TreeTextures;
    std::vector<NiPointer<GraphicObject>> m_Children;
    bool m_ShadowDirty = false;
    bool m_ShadowStale = false;
    bool m_TextureVariantPending = false;
    int32_t m_TextureIndex = -1;
    bool m_HasBlendedGeometry = false;
    int32_t m_ShaderNumber = 0;
    int32_t m_AppliedShaderNumber = 0;
};

typedef NiPointer<GraphicObject> GraphicObjectPtr;
