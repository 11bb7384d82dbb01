#pragma once
// The abstract interface through which the engine core draws and through which it tells the
// drawing back end that engine objects change or die. It knows no graphics interface: the
// concrete renderer implements the operations. It also holds the per-renderer state the core
// reads and writes (the sorter, the current property and effect state, the active-plane mask,
// the resource and precache locks) and the process-wide current renderer, through which dying
// objects that have no renderer at hand announce themselves.
//
// A frame: optionally SetRenderTarget; SetBackgroundColor and ClearBuffer; per camera
// SetCameraData, BeginFrame, the scene pass (geometry registered with the sorter or drawn at
// once), screen overlays, EndFrame; finally DisplayFrame. Draw operations are valid only
// between BeginFrame and EndFrame; purge calls may come at any time outside a draw.
#include "engine/main/NiObject.h"
#include "engine/main/NiRect.h"
#include "engine/system/EngineCriticalSection.h"

#include <cstdint>

class DynamicEffectSet;
class NiAccumulator;
class NiAVObject;
class NiBltSource;
class NiColor;
class NiColorA;
class NiDynamicEffect;
class NiGeometryData;
class NiLines;
class NiMaterialProperty;
class NiPalette;
class NiParticles;
class NiPixelData;
class NiPoint3;
class NiRenderedCubeMap;
class NiRenderedTexture;
class NiScreenPolygon;
class NiScreenTexture;
class NiSkinInstance;
class NiSkinPartition;
class NiSourceCubeMap;
class NiSourceTexture;
class NiTexture;
class NiTexturingProperty;
class NiTriShape;
class NiTriStrips;
class PixelFormatDesc;
class RenderPropertyState;
class ViewFrustum;
struct TextureFormatPrefs;

class NiRenderer : public NiObject
{
    NiDeclareRTTI

        public :
        // ClearBuffer flags.
        static constexpr uint32_t CLEAR_BACKBUFFER = 0x1;
    static constexpr uint32_t CLEAR_STENCIL = 0x2;
    static constexpr uint32_t CLEAR_ZBUFFER = 0x4;
    static constexpr uint32_t CLEAR_ALL = 0x7;

    // Capability bit: skinning on the device.
    static constexpr uint32_t CAPS_HARDWARESKINNING = 0x200;

    // Sets the current renderer to null.
    ~NiRenderer() override;

    // The current renderer, null when none exists.
    static NiRenderer* GetRenderer();
    // The core library's shut-down forgets it.
    static void ClearCurrentRenderer();

    // ---- announcements of dying objects (nothing without a current renderer) -------------
    static void RemoveGeometryData(NiGeometryData* pkData);
    static void RemoveMaterial(NiMaterialProperty* pkMaterial);
    static void RemoveEffect(NiDynamicEffect* pkEffect);
    static void RemoveScreenTexture(NiScreenTexture* pkTexture);
    static void RemoveSkinPartition(NiSkinPartition* pkPartition);
    static void RemoveSkinInstance(NiSkinInstance* pkSkin);
    static void RemoveScreenPolygon(NiScreenPolygon* pkPolygon);

    // ---- state the core reads and writes -------------------------------------------------
    NiAccumulator* GetSorter() const;
    void SetSorter(NiAccumulator* pkSorter);
    RenderPropertyState* GetCurrentPropertyState() const { return m_pkCurrProp; }
    void SetCurrentPropertyState(RenderPropertyState* pkState) { m_pkCurrProp = pkState; }
    DynamicEffectSet* GetCurrentEffectState() const { return m_pkCurrEffects; }
    void SetCurrentEffectState(DynamicEffectSet* pkEffects) { m_pkCurrEffects = pkEffects; }
    uint32_t GetActivePlaneMask() const { return m_uiActivePlaneMask; }
    void SetActivePlaneMask(uint32_t uiMask) { m_uiActivePlaneMask = uiMask; }
    bool IsBatching() const { return m_bBatching; }
    EngineCriticalSection& GetResourceLock() { return m_kResourceLock; }
    EngineCriticalSection& GetPrecacheLock() { return m_kPrecacheLock; }

    // PurgeAllTextures (true), then the scene's PurgeRendererData when a scene is given.
    void PurgeAllRendererData(NiAVObject* pkScene);
    // 255 with the bit of every map's texture-coordinate set cleared whose map does not wrap
    // in both directions or carries a texture transform.
    uint8_t UnwrappedTextureSetMask(NiTexturingProperty* pkProperty);
    // Pixel to target fractions, y upwards: false when the target has no width or height.
    bool PixelToViewport(uint32_t uiX, uint32_t uiY, float& fX, float& fY);

    // ---- the interface (in slot order) ---------------------------------------------------
    virtual const char* GetDriverInfo() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual const PixelFormatDesc*
    FindClosestPixelFormat(const TextureFormatPrefs& kPrefs) const = 0;
    virtual bool SetRenderTarget(NiRenderedTexture* pkTarget) = 0;
    virtual bool DisplayFrame() = 0;
    virtual bool ClearBuffer(const NiRect<float>* pkRect, uint32_t uiFlags) = 0;
    virtual bool GetRenderStateFlag() const;
    virtual bool SetRenderStateFlag(bool bOn);
    virtual bool SetGatedRenderStateFlag(bool bOn);
    virtual uint32_t GetBufferWidth() const = 0;
    virtual uint32_t GetBufferHeight() const = 0;
    virtual uint32_t GetTargetDepthInfo() const = 0;
    // New pixel data (uncounted) or null.
    virtual NiPixelData* TakeScreenShot(const NiRect<uint32_t>* pkRect) = 0;
    virtual void CopyBltSourceToTarget(NiBltSource* pkSource, const NiRect<uint32_t>* pkRect,
                                       uint32_t uiX, uint32_t uiY) = 0;
    virtual void SetDepthClear(float fDepth) = 0;
    virtual void SetBackgroundColorA(const NiColorA& kColor) = 0;
    virtual void SetBackgroundColor(const NiColor& kColor) = 0;
    virtual void GetBackgroundColor(NiColorA& kColor) const = 0;
    virtual void SetStencilClear(uint32_t uiClear) = 0;
    virtual float GetStateValue() const;
    virtual void SetStateValue(float fValue);
    virtual bool PrepareTexture(NiTexture* pkTexture, uint32_t uiReserved0,
                                uint32_t uiReserved1) = 0;
    virtual bool PurgeAllTextures(bool bFlag) = 0;
    virtual bool PurgeTextureRendererData(NiTexture* pkTexture) = 0;
    virtual bool QueryOption(uint32_t uiA, uint32_t uiB) const;
    virtual bool QueryResource(uint32_t uiA, uint32_t uiB, uint32_t uiC, uint32_t uiD, uint32_t uiE,
                               uint32_t uiF) const;
    virtual int32_t GetOptionValue() const;
    virtual bool SetMipmapSkipLevel(uint32_t uiLevels) = 0;
    virtual uint32_t GetMipmapSkipLevel() const = 0;
    virtual bool BatchRenderShape(NiTriShape* pkShape, uint32_t uiReserved, NiObject* pkAuxiliary,
                                  uint32_t uiA, uint32_t uiB);
    virtual void QueryValue(uint32_t uiA, uint32_t& uiValue) const;
    virtual void BeginBatch(RenderPropertyState* pkState, DynamicEffectSet* pkEffects);
    virtual void EndBatch();
    virtual void RenderShape(NiTriShape* pkShape);
    virtual void RenderTristrips(NiTriStrips* pkStrips);
    virtual bool BeginFrame();
    virtual bool EndFrame();
    virtual bool SetCameraData(const NiPoint3& kWorldLoc, const NiPoint3& kWorldDir,
                               const NiPoint3& kWorldUp, const NiPoint3& kWorldRight,
                               const ViewFrustum& kFrustum, const NiRect<float>& kPort,
                               bool bFlag) = 0;
    virtual bool DoRenderShape(NiTriShape* pkShape) = 0;
    virtual bool DoRenderTristrips(NiTriStrips* pkStrips) = 0;
    virtual bool RenderParticles(NiParticles* pkParticles) = 0;
    virtual bool RenderLines(NiLines* pkLines) = 0;
    virtual bool RenderScreenPolygon(NiScreenPolygon* pkPolygon) = 0;
    virtual void RenderScreenTexture(NiScreenTexture* pkTexture) = 0;
    virtual bool IsOptionSupported(uint32_t uiValue) const;
    virtual void PurgeGeometryData(NiGeometryData* pkData) = 0;
    virtual void PurgeMaterial(NiMaterialProperty* pkMaterial) = 0;
    virtual void PurgeEffect(NiDynamicEffect* pkEffect) = 0;
    virtual void PurgeScreenTextureData(NiScreenTexture* pkTexture) = 0;
    virtual void PurgeSkinPartitionData(NiSkinPartition* pkPartition) = 0;
    virtual void PurgeSkinInstanceData(NiSkinInstance* pkSkin) = 0;
    virtual void PurgeScreenPolygonData(NiScreenPolygon* pkPolygon) = 0;
    virtual bool PrecacheTexture(NiSourceTexture* pkTexture) = 0;
    virtual bool CreateRenderedTextureData(NiRenderedTexture* pkTexture) = 0;
    virtual bool CreateRenderedCubeMapData(NiRenderedCubeMap* pkCubeMap) = 0;
    virtual bool PrecacheCubeMap(NiSourceCubeMap* pkCubeMap) = 0;
    virtual void OnPaletteChanged(NiPalette* pkPalette) = 0;
    virtual bool CreateBltSourceData(NiBltSource* pkSource) = 0;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Becomes the current renderer.
    NiRenderer();

private:
    NiPointer<NiAccumulator> m_spSorter;
    RenderPropertyState* m_pkCurrProp = nullptr;
    DynamicEffectSet* m_pkCurrEffects = nullptr;
    EngineCriticalSection m_kResourceLock;
    EngineCriticalSection m_kPrecacheLock;
    bool m_bBatching = false;
    uint32_t m_uiActivePlaneMask = 0;
};

typedef NiPointer<NiRenderer> NiRendererPtr;
