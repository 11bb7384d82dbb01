/*
 * Gives a geometry object its texture maps, each tying a counted texture to a clamp mode, a filter
 * mode, a texture coordinate index and an optional transform. Numbered slots are reached through
 * GetMap, and the base, bump and decal getters only work out a slot number for it; shader maps
 * live in a separate array that may be absent. Maps are held as raw pointers, so ownership follows
 * the setter used: SetMap leaves the old map to the caller, while SetDecalMap and SetShaderMap
 * delete it. BumpMap and ShaderMap override loading, saving and comparison, so these work through
 * a plain Map pointer.
 */
#pragma once
// The texturing property (type code 8): which textures a geometry object is drawn with and
// how. Map slots: 0 base, 1 dark, 2 detail, 3 gloss, 4 glow, 5 bump (always a BumpMap), 6 and
// up decal maps; plus optional shader maps that shaders address by number. Maps belong to the
// property; textures are counted and shared.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiProperty.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiPixelData;
class NiTexture;

class NiTexturingProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : enum ApplyMode : uint32_t {
            APPLY_REPLACE = 0,
            APPLY_DECAL = 1,
            APPLY_MODULATE = 2,
            APPLY_HILIGHT = 3,
            APPLY_HILIGHT2 = 4
        };
    // The value is two wrap bits: bit 1 for S and bit 0 for T. For example, 2 wraps S and clamps
    // T, and 3 wraps both.
    enum ClampMode : uint32_t
    {
        CLAMP_S_CLAMP_T = 0,
        CLAMP_S_WRAP_T = 1,
        WRAP_S_CLAMP_T = 2,
        WRAP_S_WRAP_T = 3
    };
    // The values are not graded by quality: FILTER_TRILERP is 2, yet FILTER_NEAREST_MIPNEAREST is
    // 3. Compare against names, not with less-than or greater-than.
    enum FilterMode : uint32_t
    {
        FILTER_NEAREST = 0,
        FILTER_BILERP = 1,
        FILTER_TRILERP = 2,
        FILTER_NEAREST_MIPNEAREST = 3,
        FILTER_NEAREST_MIPLERP = 4,
        FILTER_BILERP_MIPNEAREST = 5
    };
    enum MapSlot : uint32_t
    {
        BASE_INDEX = 0,
        DARK_INDEX = 1,
        DETAIL_INDEX = 2,
        GLOSS_INDEX = 3,
        GLOW_INDEX = 4,
        BUMP_INDEX = 5,
        DECAL_BASE = 6
    };
    static const char* ClampName(uint32_t uiClamp);
    static const char* FilterName(uint32_t uiFilter);

    struct TexCoord
    {
        float u = 0.0f, v = 0.0f;
        // Exact float comparison without a tolerance, so two values that differ only by rounding
        // count as different.
        bool operator==(const TexCoord& k) const { return u == k.u && v == k.v; }
    };

    // Keeps the transform as separate parts next to a cached matrix. Each setter marks the cache
    // dirty, so a part written without its setter must set m_bDirty as well, or the matrix can
    // stay out of step with the parts.
    class TextureTransform
    {
    public:
        TextureTransform() = default;
        TextureTransform(const TexCoord& kTranslate, float fRotate, const TexCoord& kScale,
                         const TexCoord& kCenter, uint32_t uiMethod);
        const TexCoord& GetTranslate() const { return m_kTranslate; }
        void SetTranslate(const TexCoord& k) { m_kTranslate = k; m_bDirty = true; }
        float GetRotate() const { return m_fRotate; }
        void SetRotate(float f) { m_fRotate = f; m_bDirty = true; }
        const TexCoord& GetScale() const { return m_kScale; }
        void SetScale(const TexCoord& k) { m_kScale = k; m_bDirty = true; }
        const TexCoord& GetCenter() const { return m_kCenter; }
        void SetCenter(const TexCoord& k) { m_kCenter = k; m_bDirty = true; }
        uint32_t GetMethod() const { return m_uiMethod; }
        void SetMethod(uint32_t ui) { m_uiMethod = ui; m_bDirty = true; }
        // Rows of a 3 x 3 matrix applied to (u, v, 1) as a column.
        const float* GetMatrix();
        bool IsEqual(const TextureTransform& k) const;

    private:
        // An enclosing class has no special access to a nested class's private members, so the
        // property needs this to reach the fields directly.
        friend class NiTexturingProperty;
        TexCoord m_kTranslate;
        float m_fRotate = 0.0f;
        TexCoord m_kScale{1.0f, 1.0f};
        TexCoord m_kCenter{0.5f, 0.5f};
        bool m_bDirty = true;
        float m_afMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        uint32_t m_uiMethod = 0;
    };

    // A map shares its texture through a counted pointer but is the sole owner of its transform.
    class Map
    {
    public:
        Map() = default;
        Map(NiTexture* pkTexture, uint32_t uiClamp, uint32_t uiFilter, uint32_t uiTexCoord,
            TextureTransform* pkTransform = nullptr);
        Map(const Map& kOther);
        // Deleting this also stops BumpMap and ShaderMap from being assigned; copies are made by
        // construction only.
        Map& operator=(const Map&) = delete;
        // Virtual because bump and shader maps are also held and deleted through Map pointers.
        virtual ~Map();
        virtual void LoadBinary(NifStream& kStream);
        virtual void SaveBinary(NifStream& kStream);
        virtual bool IsEqual(const Map& kOther) const;

        NiTexture* GetTexture() const;
        void SetTexture(NiTexture* pkTexture);
        uint32_t GetClampMode() const { return m_uiClamp; }
        // Stored as given, with no range check; the caller must pass a ClampMode value.
        void SetClampMode(uint32_t ui) { m_uiClamp = ui; }
        uint32_t GetFilterMode() const { return m_uiFilter; }
        void SetFilterMode(uint32_t ui) { m_uiFilter = ui; }
        uint32_t GetTextureIndex() const { return m_uiTexCoord; }
        void SetTextureIndex(uint32_t ui) { m_uiTexCoord = ui; }
        int16_t GetL() const { return m_sL; }
        void SetL(int16_t s) { m_sL = s; }
        int16_t GetK() const { return m_sK; }
        void SetK(int16_t s) { m_sK = s; }
        TextureTransform* GetTextureTransform() const { return m_pkTransform.get(); }
        // Takes ownership: the transform must come from new, and the former one is deleted here.
        // Null removes the transform.
        void SetTextureTransform(TextureTransform* pk) { m_pkTransform.reset(pk); }

    protected:
        NiPointer<NiTexture> m_spTexture;
        uint32_t m_uiClamp = WRAP_S_WRAP_T;
        uint32_t m_uiFilter = FILTER_BILERP;
        uint32_t m_uiTexCoord = 0;
        int16_t m_sL = 0;
        int16_t m_sK = -75;
        std::unique_ptr<TextureTransform> m_pkTransform;
    };

    class BumpMap : public Map
    {
    public:
        BumpMap() = default;
        // The default copy runs Map's copy constructor first and then copies the luma and matrix
        // values.
        BumpMap(const BumpMap& kOther) = default;
        void LoadBinary(NifStream& kStream) override;
        void SaveBinary(NifStream& kStream) override;
        bool IsEqual(const Map& kOther) const override;
        float m_fLumaScale = 1.0f;
        float m_fLumaOffset = 0.0f;
        float m_fBumpMat00 = 0.5f, m_fBumpMat01 = 0.0f, m_fBumpMat10 = 0.0f, m_fBumpMat11 = 0.5f;
    };

    class ShaderMap : public Map
    {
    public:
        ShaderMap() = default;
        ShaderMap(const ShaderMap& kOther) = default;
        void LoadBinary(NifStream& kStream) override;
        void SaveBinary(NifStream& kStream) override;
        bool IsEqual(const Map& kOther) const override;
        uint32_t m_uiID = 0;
    };

    NiTexturingProperty();
    explicit NiTexturingProperty(const char* pcFileName);
    explicit NiTexturingProperty(NiPixelData* pkData);
    ~NiTexturingProperty() override;

    uint32_t GetType() const override { return TEXTURING; }
    static NiTexturingProperty* GetDefault();

    uint32_t GetApplyMode() const { return m_uiApplyMode; }
    void SetApplyMode(uint32_t uiMode) { m_uiApplyMode = uiMode; }
    bool IsMultiTexture() const { return m_bMultiTexture; }
    uint32_t GetDecalMapCount() const { return m_uiDecals; }
    // Slots used: highest present slot + 1 (at least 7 after construction).
    uint32_t GetMapArraySize() const { return static_cast<uint32_t>(m_kMaps.size()); }
    // Null means either that the slot is past the end of the array or that it is empty, so callers
    // can ask for any slot number without checking the size first.
    Map* GetMap(uint32_t uiSlot) const { return uiSlot < m_kMaps.size() ? m_kMaps[uiSlot] : nullptr; }
    // The previous map is not deleted (the caller owns what it takes out).
    void SetMap(uint32_t uiSlot, Map* pkMap);
    Map* GetBaseMap() const { return GetMap(BASE_INDEX); }
    // The cast is unchecked, so whatever is put into slot 5 must really be a BumpMap.
    BumpMap* GetBumpMap() const { return static_cast<BumpMap*>(GetMap(BUMP_INDEX)); }
    void SetBaseTexture(NiTexture* pkTexture);
    void SetBaseClampMode(uint32_t uiClamp);
    void SetBaseFilterMode(uint32_t uiFilter);
    // Decals are counted from zero after the fixed slots: decal 2 is slot 6 + 2 = 8.
    Map* GetDecalMap(uint32_t uiN) const { return GetMap(DECAL_BASE + uiN); }
    // The replaced map is deleted.
    void SetDecalMap(uint32_t uiN, Map* pkMap);
    uint32_t GetShaderMapCount() const
    {
        // A property without shader maps may have no array at all, which counts as zero.
        return m_spShaderMaps ? static_cast<uint32_t>(m_spShaderMaps->size()) : 0;
    }
    ShaderMap* GetShaderMap(uint32_t uiN) const;
    // The replaced map is deleted.
    void SetShaderMap(uint32_t uiN, ShaderMap* pkMap);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    void UpdateMultiTexture(Map* pkJustStored);

    uint32_t m_uiApplyMode = APPLY_MODULATE;
    bool m_bMultiTexture = false;
    // Raw pointers, so clearing or shrinking the vector frees no map; that has to be done
    // explicitly.
    std::vector<Map*> m_kMaps;
    uint32_t m_uiDecals = 0;
    // The unique_ptr frees only the vector; the shader maps it points to must be deleted one by
    // one.
    std::unique_ptr<std::vector<ShaderMap*>> m_spShaderMaps;
};

typedef NiPointer<NiTexturingProperty> NiTexturingPropertyPtr;
