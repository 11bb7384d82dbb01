#pragma once
// The projected shadow of one caster on the scene below it. A private shadow camera, 5000 units
// back from the caster along the shadow direction (taken from the master light when the shadow
// is made), frames the caster's bound; the caster is drawn white on black into a square render
// target (or, for trees, a ready-made shadow texture is used), and the receiver triangles that
// the shadow camera sees are copied, slightly raised, into a small dynamic mesh textured
// through coordinates along the camera's right and up vectors.
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class NiAVObject;
class NiCamera;
class NiNode;
class NiRenderer;
class NiShader;
class NiTexture;
class NiTriBasedGeom;
class NiTriShape;
class RayPicker;
class RenderPropertyState;

class ShadowGeometry
{
public:
    // A test seam: a script may replace the answers of Initialize and Render after the real
    // work has run (the counters below are kept either way).
    struct Script
    {
        std::function<bool(const ShadowGeometry&)> initialize;
        std::function<bool(const ShadowGeometry&)> render;
    };
    static void SetScript(const Script* script);

    static constexpr uint16_t kDefaultMaxTriangles = 60;
    static constexpr float kCameraDistance = 5000.0f;

    ShadowGeometry();
    ~ShadowGeometry();
    ShadowGeometry(const ShadowGeometry&) = delete;
    ShadowGeometry& operator=(const ShadowGeometry&) = delete;

    // The render target is 2 to the size exponent texels wide; with a given texture none is
    // made. Zero triangles means the default of 60. False (and released) without a texture.
    bool Initialize(uint32_t sizeExponent, uint32_t maxTriangles, NiShader* meshShader,
                    NiTexture* givenTexture);
    // Lists every triangle geometry below the caster once, depth first.
    void SetCaster(NiAVObject* caster);
    // The scene searched for receiver triangles and picked for the ground point.
    void SetReceivers(NiAVObject* receivers);
    void SetReceiver(NiAVObject* receivers) { SetReceivers(receivers); }

    // One frame: culler for the early out (may be null), the caster shader, whether the caster
    // moved and whether the receiver mesh must be rebuilt. False keeps the rebuild request.
    bool Update(float time, NiRenderer* renderer, NiCamera* culler, NiShader* casterShader,
                bool casterChanged, bool rebuild);
    // The owner's per-frame call: Update at time 0 without a culler.
    bool Render(NiRenderer* context, NiShader* shader, bool casterChanged, bool rebuild);
    void Release();

    // The node that holds the shadow mesh (for the owner's culling pass).
    NiNode* GetNode() const;

    // Set by the owner after creation and changes: forces the caster to be drawn again.
    bool m_Update = false;

    bool IsInitialized() const { return m_Initialized; }
    bool IsRenderToTexture() const { return m_RenderToTexture; }
    uint32_t GetSizeExponent() const { return m_SizeExponent; }
    uint16_t GetMaxTriangles() const { return m_MaxTriangles; }
    NiShader* GetInitShader() const { return m_MeshShader; }
    NiTexture* GetTexture() const { return m_Texture; }
    NiAVObject* GetCaster() const { return m_Caster; }
    NiAVObject* GetReceiver() const { return m_Receivers; }
    NiCamera* GetCamera() const { return m_Camera; }
    NiTriShape* GetMesh() const { return m_Mesh; }
    RenderPropertyState* GetCasterState() const { return m_CasterState; }
    const std::vector<NiTriBasedGeom*>& GetCasterGeometry() const { return m_CasterGeometry; }
    const NiPoint3& GetDirection() const { return m_Direction; }
    const NiPoint3& GetGroundPoint() const { return m_GroundPoint; }
    float GetTextureScale() const { return m_TextureScale; }
    NiShader* GetLastRenderShader() const { return m_LastRenderShader; }
    bool GetLastDirty() const { return m_LastDirty; }
    bool GetLastStale() const { return m_LastStale; }
    uint32_t GetRenderCount() const { return m_Renders; }
    uint32_t GetCasterDrawCount() const { return m_CasterDraws; }

    // Frames the caster's bound with the shadow camera.
    void PlaceCamera(float time);

private:
    void RenderCasters(NiRenderer* renderer, NiShader* casterShader);
    bool RebuildReceivers();

    std::vector<NiTriBasedGeom*> m_CasterGeometry;
    NiPointer<NiAVObject> m_Caster;
    NiPointer<NiShader> m_SavedShader;
    NiPointer<NiCamera> m_Camera;
    NiPointer<NiTexture> m_Texture;
    NiPointer<NiAVObject> m_Receivers;
    NiPointer<NiTriShape> m_Mesh;
    NiPointer<RenderPropertyState> m_CasterState;
    std::unique_ptr<RayPicker> m_Picker;
    NiPoint3 m_Direction{0.0f, 0.0f, -1.0f};
    NiPoint3 m_GroundPoint{0.0f, 0.0f, 0.0f};
    float m_TextureScale = 0.0f;
    uint16_t m_MaxTriangles = kDefaultMaxTriangles;
    bool m_RenderToTexture = false;
    bool m_Initialized = false;

    NiPointer<NiNode> m_Node;
    NiPointer<NiShader> m_MeshShader;
    uint32_t m_SizeExponent = 0;
    NiPointer<NiShader> m_LastRenderShader;
    bool m_LastDirty = false;
    bool m_LastStale = false;
    uint32_t m_Renders = 0;
    uint32_t m_CasterDraws = 0;
};
