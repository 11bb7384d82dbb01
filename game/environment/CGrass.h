#pragma once
// Grass: small upright textured blades over the world's cells. Each blade stands on two ground
// points, is as high as one of eight height variants, shows columns of a row of the grass atlas
// (the row named by the "decalindex" of its cell's ground surface) and fades out between a far
// and a hide distance. Two drawing methods share this base: alpha-tested grass nodes refilled
// only when needed (CAlphaTestGrass), and one alpha-blended shape rebuilt every frame from the
// cells in front of the camera, far to near (CAlphaBlendGrass).
#include "engine/main/NiPointer.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTriShape.h"
#include "platform/win32/Random.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class NiCamera;

class CGrass
{
public:
    // The random source of the variant tables and the blades: integers 0 .. 32767. Each grass
    // has a generator of its own, started from the same seed at every build, so that a grass
    // looks the same in every run whatever else drew random numbers before; a test may install
    // its own source (empty restores the grass's generator).
    static void SetRandomSource(std::function<int32_t()> source);
    int32_t Random() const;
    static constexpr uint32_t kRandomSeed = 1;

    virtual ~CGrass();
    // Loads the settings and the atlas and creates all geometry.
    virtual bool Build() = 0;
    // Frees the geometry and gives the atlas back.
    virtual void Release() = 0;
    // The world's changed cells (kind, cell indices); always true.
    virtual bool OnCellsChanged(int32_t kind, const std::set<int32_t>& cells) = 0;
    // The per-frame refresh for the camera; false without a camera.
    virtual bool Update(NiCamera* camera) = 0;
    // Draws the grass and sets its shader constants.
    virtual void Render(NiCamera* camera) = 0;

    // The settings item "decals" of "environment", clamped; false when missing or unreadable.
    bool LoadSettings();
    // One atlas row per ground surface from the "ground" items' "decalindex" (-1: no grass).
    bool LoadDecalIndices();
    // Settings, decal indices, the atlas and the variant tables; null on failure.
    NiPointer<NiTexture> LoadTexture();

    void SetAnimated(bool on) { m_Animated = on; }
    bool IsAnimated() const { return m_Animated; }
    bool IsBuilt() const { return m_Built; }

    const std::vector<int32_t>& GetDecalIndices() const { return m_DecalIndices; }
    uint32_t GetRepeats() const { return m_Repeats; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetCellsPerNodeSide() const { return m_CellsPerNodeSide; }
    float GetVariation() const { return m_Variation; }
    float GetHideDistance() const { return m_HideDistance; }
    float GetFarDistance() const { return m_FarDistance; }
    float GetRowHeight() const { return m_RowHeight; }
    uint8_t GetDensity() const { return m_Density; }
    uint32_t GetColumns() const { return m_Columns; }
    uint32_t GetTextureSize() const { return m_TextureSize; }
    const float* GetColumnTable() const { return m_Column; }
    const float* GetWidthTable() const { return m_Width; }
    const float* GetBladeHeightTable() const { return m_BladeHeight; }
    const float* GetSwayTable() const { return m_Sway; }

    // Test seams for the distances (the settings clamp them the same way).
    void SetDistances(float farDistance, float hideDistance)
    {
        m_FarDistance = farDistance;
        m_HideDistance = hideDistance;
    }

protected:
    // The two ground points, lean and variants of one blade.
    struct GrassQuad
    {
        int32_t cell = -1;
        float base1[3] = {};
        float base2[3] = {};
        float lean[2] = {};
        uint8_t columnVariant = 0;
        uint8_t swayVariant = 0;
        uint8_t heightVariant = 0;
        uint8_t widthVariant = 0;
    };

    // The world's size, its cell grid's points per side and the cell edge.
    static void WorldMeasures(float& size, int32_t& points, float& cellEdge);
    // The blade's variants, offset, half width, angle, ground points and lean, from the random
    // draws in the order of the method (alpha-tested grass discards one draw and turns by
    // degrees; alpha-blended grass does not discard and turns by radians).
    GrassQuad MakeBlade(float cornerX, float cornerY, bool alphaBlend) const;
    // sway[k - 1] = cos(k T / 8) with T the AI system's game time.
    void UpdateSwayTable();
    // The decal index of a cell's shown surface, or -1.
    int32_t DecalIndexOfCell(int32_t cell) const;
    // Whether water stands on the cell: no blades grow there.
    static bool CellUnderWater(int32_t cell);
    // Writes the four positions and texture coordinates of a blade at vertex v.
    void WriteBlade(const GrassQuad& quad, float z1, float z2, float scale, int32_t decal,
                    NiTriShape* shape, uint32_t v) const;
    void ReleaseAtlas();

    std::vector<int32_t> m_DecalIndices;
    uint32_t m_Repeats = 0;
    uint32_t m_Height = 100;
    uint32_t m_CellsPerNodeSide = 4;
    float m_Variation = 50.0f;
    float m_HideDistance = 3000.0f;
    float m_FarDistance = 2200.0f;
    float m_RowHeight = 0.0f;
    bool m_Animated = true;
    bool m_Built = false;
    uint8_t m_Density = 4;
    uint32_t m_Columns = 0;
    uint32_t m_TextureSize = 128;

    float m_Column[8] = {};
    float m_Width[8] = {};
    float m_BladeHeight[8] = {};
    float m_Sway[8] = {};

private:
    mutable platform::CrtRandom m_Random{kRandomSeed};
};

// Square nodes of N x N cells, each with its own shape, refilled only when its distance changed
// while it was incomplete, when a cell change flagged it, or while the grass sways; all visible
// nodes are drawn in one batch with the alpha test.
class CAlphaTestGrass : public CGrass
{
public:
    struct GrassNode
    {
        float centre[3] = {};
        float radius = 0.0f;
        float lastDistance = 0.0f;
        std::vector<GrassQuad> quads;
        NiPointer<NiTriShape> shape;
        bool refresh = true;
        bool visible = true;
        bool complete = false;
    };

    ~CAlphaTestGrass() override;
    bool Build() override;
    void Release() override;
    bool OnCellsChanged(int32_t kind, const std::set<int32_t>& cells) override;
    bool Update(NiCamera* camera) override;
    void Render(NiCamera* camera) override;

    const std::vector<std::unique_ptr<GrassNode>>& GetNodes() const { return m_Nodes; }
    // How many nodes the last Update refilled, and how many of them fetched ground heights.
    uint32_t GetRefilledNodes() const { return m_Refilled; }
    uint32_t GetHeightFetches() const { return m_HeightFetches; }

private:
    std::vector<std::unique_ptr<GrassNode>> m_Nodes;
    uint32_t m_Refilled = 0;
    uint32_t m_HeightFetches = 0;
};

// Every blade of the world in one list grouped by cell; one shape rebuilt every frame from the
// cells within the hide distance in front of the camera, sorted far to near and alpha-blended.
class CAlphaBlendGrass : public CGrass
{
public:
    struct GrassCell
    {
        std::vector<int32_t> blades;
        uint8_t refresh = 1;
    };
    struct GrassDrawEntry
    {
        int32_t cell = 0;
        int32_t blade = 0;
        float distance = 0.0f;
        float fade = 1.0f;
        bool refresh = false;
    };

    ~CAlphaBlendGrass() override;
    bool Build() override;
    void Release() override;
    bool OnCellsChanged(int32_t kind, const std::set<int32_t>& cells) override;
    bool Update(NiCamera* camera) override;
    void Render(NiCamera* camera) override;

    // The cells within `radius` of (x, y) in front of the direction (dx, dy), with their
    // distances; true when there is at least one.
    bool CollectVisibleCells(std::vector<std::pair<int32_t, float>>& cells, float x, float y,
                             float radius, float dx, float dy) const;

    NiTriShape* GetShape() const { return m_Shape; }
    const std::vector<GrassCell>& GetCells() const { return m_Cells; }
    const std::vector<GrassDrawEntry>& GetDrawList() const { return m_DrawList; }
    size_t GetBladeCount() const { return m_Blades.size(); }

private:
    std::vector<GrassCell> m_Cells;
    std::vector<GrassQuad> m_Blades;
    NiPointer<NiTriShape> m_Shape;
    std::vector<std::pair<int32_t, float>> m_Visible;
    std::vector<GrassDrawEntry> m_DrawList;
};
