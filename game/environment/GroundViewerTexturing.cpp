// The ground viewer's surface texturing: every tile draws all of its surfaces in one go with a
// shader chosen by how many surfaces it holds. Per tile: blend maps whose red, green and blue
// say which of three surfaces covers each tile vertex, a weight map with the snow layer in its
// alpha, the surface textures, the snow texture and, in the deep sea, the caustics frame, all
// as shader maps of the tile's own texturing property.
#include "game/environment/GroundViewerImpl.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/ShaderFactory.h"
#include "game/data/LogFiles.h"
#include "game/environment/CausticsFlipBookImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/world/GroundGrid.h"
#include "game/world/GroundSurfaceManager.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Surfaces a tile may hold: three per blend map, ten blend maps.
constexpr int32_t kMaxTileSurfaces = 30;
// These two limits are tied to the slot layout: ten blend maps take slots 0 to 9, just below
// kWeightMapSlot, and thirty surfaces take 11 to 40, just below kSnowSlot. Raising either limit
// makes the slots collide.
constexpr int32_t kSurfacesPerBlendMap = 3;

// Every fixed shader map: texture set 0, wrapping, bilinear, no transform, id 0.
NiTexturingProperty::ShaderMap* MakeMap(NiTexture* texture)
{
    // Each slot gets a map of its own, which the callers pass straight to SetShaderMap. The
    // texture may be null, as it is for filler slots and for surfaces without a graphic entry.
    auto* map = new NiTexturingProperty::ShaderMap;
    map->SetTexture(texture);
    map->SetTextureIndex(0);
    map->SetClampMode(NiTexturingProperty::WRAP_S_WRAP_T);
    map->SetFilterMode(NiTexturingProperty::FILTER_BILERP);
    map->m_uiID = 0;
    return map;
}

// A size x size 32-bit texture of one level, all texels 0.
NiPointer<NiSourceTexture> MakeMapTexture(int32_t size, uint32_t alphaFormat)
{
    TextureFormatPrefs prefs;
    prefs.m_uiPixelLayout = TextureFormatPrefs::PIX_TRUE_COLOR_32;
    prefs.m_uiAlphaFormat = alphaFormat;
    prefs.m_uiMipMapped = TextureFormatPrefs::MIP_DEFAULT;
    auto* pixels = new NiPixelData(static_cast<uint32_t>(size), static_cast<uint32_t>(size),
                                   PixelFormatDesc::RGBA32(), 1);
    // A weight map is bound to its property before FillWeightMap first writes it, so its texels
    // need a defined value from the start.
    std::memset(pixels->GetPixels(0), 0, pixels->GetSizeInBytes(0));
    return NiSourceTexture::CreateFromPixelData(pixels, prefs);
}

// Bit position of a channel (0 red, 1 green, 2 blue, 3 alpha) in a texel; a mask of 0x00FF0000
// gives 16. An empty mask must be caught here: countr_zero would return 32, and shifting a 32-bit
// value that far is undefined.
uint32_t Shift(const PixelFormatDesc& format, uint32_t channel)
{
    const uint32_t mask = format.GetMask(channel);
    return mask ? static_cast<uint32_t>(std::countr_zero(mask)) : 0u;
}

// Expects 0 to 1 and cuts the fraction off, so 0.5 becomes 127. Nothing is clamped: 1.5 gives 382,
// which the mask turns into 126.
uint32_t ToByte(float value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f)) & 0xFFu;
}

// The level-0 texels of a map, when it has 32-bit pixel data of at least count texels.
uint32_t* Texels(NiSourceTexture* texture, int32_t count)
{
    NiPixelData* pixels = texture ? texture->GetSourcePixelData() : nullptr;
    if (!pixels || pixels->GetPixelStride() != 4 ||
        pixels->GetSizeInBytes(0) < static_cast<uint32_t>(count) * 4u)
        return nullptr;
    return reinterpret_cast<uint32_t*>(pixels->GetPixels(0));
}

// To be called after texels were written in place, so that the pixel data carries a new revision.
// The texture must have pixel data; both callers have checked that through Texels.
void Touch(NiSourceTexture* texture)
{
    texture->GetSourcePixelData()->RaiseRevision();
}

// The position is stored in the shared log object, so the entry has to be written in the same
// expression, before other code sets its own position.
LogFiles& TexturingLogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"GroundViewer";
    log.m_Line = line;
    return log;
}
} // namespace

bool GroundViewerImpl::SetupTileTextures()
{
    const size_t tiles = static_cast<size_t>(GetTileCount());
    // Tiles start without blend maps; RefreshTileSurfaces adds as many as the surfaces of a tile
    // call for.
    m_BlendMaps.assign(tiles, {});
    m_TexturingProperties.assign(tiles, nullptr);
    int32_t size = 1;
    // Doubles once per halving of the last vertex index, which gives the smallest power of two
    // that holds a whole row of vertices: 17 vertices give 16, 8, 4, 2, 1, so five doublings and a
    // size of 32; 16 vertices give 16.
    for (int32_t x = m_VerticesPerTileSide - 1 < 1 ? 0 : m_VerticesPerTileSide - 1; x != 0; x /= 2)
        size *= 2;
    m_BlendMapSize = size;
    m_BlendMapHalfTexel = 0.5f / static_cast<float>(size);
    // The centre of the last vertex's texel. With 17 vertices and size 32 this is 17/32 - 1/64 =
    // 0.515625, the same as 16.5/32.
    m_BlendMapCoordMax =
        static_cast<float>(m_VerticesPerTileSide) / static_cast<float>(size) - m_BlendMapHalfTexel;

    for (size_t k = 0; k < tiles; ++k)
    {
        m_TexturingProperties[k] = new NiTexturingProperty;
        // The property is made even when the tile is missing, because the loops below use every
        // entry without a null check. An existing texturing property is removed first so that the
        // tile does not carry two.
        if (const NiPointer<NiTriStrips> tile = GetTile(static_cast<int32_t>(k)))
        {
            tile->RemovePropertyOfType(NiProperty::TEXTURING);
            tile->AddProperty(m_TexturingProperties[k]);
        }
    }

    GroundSurfaceManager& surfaces = GROUNDSURFACEMANAGER();
    auto textureOf = [&surfaces](int32_t index) -> NiTexture* {
        const auto* entry = static_cast<const GraphicDataEntry*>(surfaces.GetSurfaceResource(index));
        return entry ? entry->GetTexture() : nullptr;
    };
    NiTexture* snow = textureOf(surfaces.m_SnowSurface);
    m_WeightMaps.clear();
    for (size_t k = 0; k < tiles; ++k)
    {
        m_WeightMaps.push_back(MakeMapTexture(m_BlendMapSize, TextureFormatPrefs::ALPHA_BINARY));
        m_TexturingProperties[k]->SetShaderMap(kWeightMapSlot, MakeMap(m_WeightMaps.back()));
        m_TexturingProperties[k]->SetShaderMap(kSnowSlot, MakeMap(snow));
    }

    NiTexture::SetMipmapByDefault(true);

    // Entries are overwritten by surface index, and a surface without a graphic entry is stored as
    // null.
    for (int32_t i = 0; i < surfaces.GetSurfaceCount(); ++i)
        m_SurfaceTextures[i] = textureOf(i);

    if (m_DeepSeaEffectEnabled)
    {
        // The flip book has to be loaded before its current frame is asked for. All tiles get the
        // same frame texture, each through its own map.
        CAUSTICS_FLIP_BOOK().Load(m_NumCaustMaps, m_NumCaustLoopsPerSec);
        const NiPointer<NiTexture> frame = CAUSTICS_FLIP_BOOK().GetCurrentFrame();
        for (const NiPointer<NiTexturingProperty>& property : m_TexturingProperties)
            property->SetShaderMap(kCausticsSlot, MakeMap(frame));
    }
    return true;
}

// The order matters: blend maps must exist before AssignTileShader binds them, and a refusal there
// stops both fills, leaving the texels as they were. Seven surfaces, for example, lead to three
// maps. Maps are only added here; FillBlendMaps drops the surplus.
bool GroundViewerImpl::RefreshTileSurfaces(int32_t tile)
{
    if (tile < 0 || static_cast<size_t>(tile) >= m_BlendMaps.size() ||
        static_cast<size_t>(tile) >= m_WeightMaps.size())
        return false;
    TileSurfaces surfaces;
    TileWeights weights;
    CollectTileSurfaces(tile, surfaces, weights);
    // Surfaces beyond what ten maps hold are refused below; no maps are made for them.
    const size_t wanted = std::min<size_t>(surfaces.size(), kMaxTileSurfaces);
    std::vector<NiPointer<NiSourceTexture>>& maps = m_BlendMaps[static_cast<size_t>(tile)];
    while (kSurfacesPerBlendMap * maps.size() < wanted)
        maps.push_back(MakeMapTexture(m_BlendMapSize, TextureFormatPrefs::ALPHA_NONE));
    return AssignTileShader(tile, surfaces) && FillBlendMaps(tile, surfaces) &&
           FillWeightMap(tile, weights);
}

void GroundViewerImpl::CollectTileSurfaces(int32_t tile, TileSurfaces& surfaces,
                                           TileWeights& weights) const
{
    surfaces.clear();
    weights.clear();
    if (tile < 0 || tile >= m_TileGrid.cellCount)
        return;
    const GroundGrid& ground = GROUNDGRID();
    const IAPGrid2D<int32_t>& cells = ground.GetGrid();
    const std::vector<GroundCell>& records = ground.GetCells();
    int32_t tileColumn = 0, tileRow = 0;
    m_TileGrid.GetCell(tile, tileColumn, tileRow);
    const float cx = static_cast<float>(2 * tileColumn + 1) * m_TileGrid.halfInvWidth;
    const float cy = static_cast<float>(2 * tileRow + 1) * m_TileGrid.halfInvHeight;
    const float invT = 1.0f / static_cast<float>(m_TilesPerSide);
    for (int32_t j = 0; j < m_VertexGrid.cellCount; ++j)
    {
        int32_t c = 0, r = 0;
        m_VertexGrid.GetCell(j, c, r);
        // Places the vertex relative to the tile's centre in world coordinates of 0 to 1. With
        // four tiles a side, column 1 is centred at 0.375, so its vertices run from 0.25 to 0.5.
        // The last column of one tile and the first of the next get the same position and so agree
        // on the surface.
        const float u = (static_cast<float>(c) * m_VertexGrid.invWidthMinusOne - 0.5f) * invT + cx;
        const float v = (static_cast<float>(r) * m_VertexGrid.invHeightMinusOne - 0.5f) * invT + cy;
        int32_t column = 0, row = 0;
        cells.GetCellOfNormalizedPosition(u, v, column, row);
        const int32_t cell = cells.GetIndex(column, row);
        // A vertex without a ground record joins no surface and gets no weight, so its texels stay
        // 0.
        if (cell < 0 || static_cast<size_t>(cell) >= records.size())
            continue;
        const GroundCell& record = records[static_cast<size_t>(cell)];
        // Each vertex goes into exactly one list, so the surfaces of a tile never overlap on a
        // vertex.
        surfaces[record.shownSurface].push_back(j);
        if (record.layer[0] > 0.0f)
            weights[j] = record.layer[0];
    }
}

bool GroundViewerImpl::AssignTileShader(int32_t tile, const TileSurfaces& surfaces)
{
    const int32_t n = static_cast<int32_t>(surfaces.size());
    if (n > kMaxTileSurfaces)
    {
        TexturingLogAt(__LINE__).LogSilent(u"too many surfaces within tile");
        return false;
    }
    if (tile < 0 || static_cast<size_t>(tile) >= m_TexturingProperties.size())
        return false;
    // One shader per started group of three surfaces: 1 to 3 surfaces take the first, 4 to 6 the
    // second, 28 to 30 the tenth. A tile without surfaces also uses the first.
    EShader shader =
        static_cast<EShader>(SHADER_GROUNDTILE_FIRST + (n > 0 ? (n - 1) / kSurfacesPerBlendMap : 0));
    if (m_DeepSeaEffectEnabled)
        shader = GetDeepSeaShader(shader);

    const NiPointer<NiTriStrips> strips = GetTile(tile);
    // Without a tile or an assigned shader the property keeps its present maps, yet the result is
    // true, so RefreshTileSurfaces still fills the texels.
    if (!strips || !ShaderFactory::AssignShader(strips, SHADERSYSTEM().GetShader(shader)))
        return true;

    NiTexturingProperty* property = m_TexturingProperties[static_cast<size_t>(tile)];
    const std::vector<NiPointer<NiSourceTexture>>& maps = m_BlendMaps[static_cast<size_t>(tile)];
    for (size_t i = 0; i < maps.size(); ++i)
        property->SetShaderMap(static_cast<uint32_t>(i), MakeMap(maps[i]));
    uint32_t slot = kFirstSurfaceSlot;
    // The map's ascending surface order ties slots to channels: the surface at position k sits in
    // slot 11 + k and in channel k % 3 of blend map k / 3. FillBlendMaps walks the same order, so
    // both must change together.
    for (const auto& [surface, vertices] : surfaces)
        property->SetShaderMap(slot++, MakeMap(m_SurfaceTextures[surface]));
    // Up to the next multiple of three surface slots.
    while ((slot - 12u) / 3u == (slot - 11u) / 3u)
        property->SetShaderMap(slot++, MakeMap(nullptr));
    return true;
}

bool GroundViewerImpl::FillBlendMaps(int32_t tile, const TileSurfaces& surfaces)
{
    if (tile < 0 || static_cast<size_t>(tile) >= m_BlendMaps.size())
        return false;
    std::vector<NiPointer<NiSourceTexture>>& maps = m_BlendMaps[static_cast<size_t>(tile)];
    const int32_t v = m_VerticesPerTileSide;
    const int32_t b = m_BlendMapSize;
    auto next = surfaces.begin();
    for (size_t i = 0; i < maps.size() && next != surfaces.end(); ++i)
    {
        uint32_t* texels = Texels(maps[i], b * b);
        if (!texels || v > b + 1)
        {
            TexturingLogAt(__LINE__).LogError(false, u"Failed to access blend map pixel data.");
            return false;
        }
        std::map<int32_t, NiPoint3> channels;
        // The iterator carries on from map to map, so five surfaces fill all three channels of the
        // first map and two of the second.
        for (int32_t channel = 0; channel < kSurfacesPerBlendMap && next != surfaces.end();
             ++channel, ++next)
            CountSurfaceVertices(next->second, channel, channels);

        const PixelFormatDesc& format = maps[i]->GetSourcePixelData()->GetPixelFormat();
        std::memset(texels, 0, static_cast<size_t>(b) * static_cast<size_t>(b) * 4u);
        for (const auto& [vertex, weight] : channels)
        {
            const int32_t column = vertex % v;
            const int32_t row = vertex / v;
            if (column >= b || row >= b)
                continue;
            // Vertices are numbered in rows of v, texels in rows of b. With v = 17 and b = 32,
            // vertex 20 is column 3 of row 1 and lands in texel 35.
            texels[row * b + column] =
                PackBlendTexel(NiColorA(weight.x, weight.y, weight.z, 0.0f), format);
        }
        Touch(maps[i]);
        // All surfaces are placed, so maps left from a time when the tile held more are released:
        // going from seven surfaces to two leaves one map of three.
        if (next == surfaces.end())
        {
            maps.resize(i + 1);
            break;
        }
    }
    return true;
}

bool GroundViewerImpl::FillWeightMap(int32_t tile, const TileWeights& weights)
{
    if (tile < 0 || static_cast<size_t>(tile) >= m_WeightMaps.size())
        return false;
    NiSourceTexture* map = m_WeightMaps[static_cast<size_t>(tile)];
    const int32_t b = m_BlendMapSize;
    uint32_t* texels = Texels(map, b * b);
    if (!texels)
        return false;
    const int32_t v = m_VerticesPerTileSide;
    const uint32_t alpha = Shift(map->GetSourcePixelData()->GetPixelFormat(), 3);
    std::memset(texels, 0, static_cast<size_t>(b) * static_cast<size_t>(b) * 4u);
    for (const auto& [vertex, weight] : weights)
    {
        const int32_t column = vertex % v;
        const int32_t row = vertex / v;
        // Only the alpha bits are set; vertices missing from weights keep the 0 from the clearing
        // above.
        if (column < b && row < b)
            texels[row * b + column] = ToByte(weight) << alpha;
    }
    Touch(map);
    return true;
}

uint32_t GroundViewerImpl::PackBlendTexel(const NiColorA& weights, const PixelFormatDesc& format)
{
    float r = weights.r, g = weights.g, b = weights.b;
    const float sum = r + g + b;
    // Scales the three colours to a sum of 1, so (1, 1, 0) is packed as 127, 127, 0. The test
    // avoids dividing by zero, and alpha is packed unscaled.
    if (sum > 0.0f)
    {
        r /= sum;
        g /= sum;
        b /= sum;
    }
    return (ToByte(weights.a) << Shift(format, 3)) | (ToByte(g) << Shift(format, 1)) |
           (ToByte(r) << Shift(format, 0)) | (ToByte(b) << Shift(format, 2));
}

EShader GroundViewerImpl::GetDeepSeaShader(EShader shader)
{
    // Relies on both shader ranges having the same length and order: 31 becomes 41.
    if (shader >= SHADER_GROUNDTILE_FIRST && shader <= SHADER_GROUNDTILE_LAST)
        return static_cast<EShader>(shader + (SHADER_GROUNDTILEDEEPSEA_FIRST -
                                              SHADER_GROUNDTILE_FIRST));
    return SHADER_NONE;
}

// An entry is created when a vertex is first met, so vertices on none of the map's surfaces are
// absent and FillBlendMaps leaves their texels at 0.
void GroundViewerImpl::CountSurfaceVertices(const std::vector<int32_t>& vertices, int32_t channel,
                                            std::map<int32_t, NiPoint3>& weights)
{
    for (const int32_t vertex : vertices)
        AddToChannel(weights[vertex], channel, 1.0f);
}

// A channel outside 0 to 2 leaves the weight unchanged.
void GroundViewerImpl::AddToChannel(NiPoint3& weight, int32_t channel, float value)
{
    if (channel == 0)
        weight.x += value;
    else if (channel == 1)
        weight.y += value;
    else if (channel == 2)
        weight.z += value;
}
