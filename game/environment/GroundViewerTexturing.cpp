// The ground viewer's surface texturing: per-tile texturing properties, blend maps, weight maps
// and the tile shaders chosen by the number of surfaces in a tile.
// TODO: only the blend-map size and the coordinates derived from it are worked out; the
// texturing properties, blend and weight maps, surface textures and tile shaders are still to
// be built.
#include "game/environment/GroundViewerImpl.h"

#include "engine/main/NiPoint3.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"

bool GroundViewerImpl::SetupTileTextures()
{
    const size_t tiles = static_cast<size_t>(GetTileCount());
    m_BlendMaps.assign(tiles, {});
    m_TexturingProperties.assign(tiles, nullptr);
    int32_t size = 1;
    for (int32_t x = m_VerticesPerTileSide - 1 < 1 ? 0 : m_VerticesPerTileSide - 1; x != 0; x /= 2)
        size *= 2;
    m_BlendMapSize = size;
    m_BlendMapHalfTexel = 0.5f / static_cast<float>(size);
    m_BlendMapCoordMax =
        static_cast<float>(m_VerticesPerTileSide) / static_cast<float>(size) - m_BlendMapHalfTexel;
    return true;
}

bool GroundViewerImpl::RefreshTileSurfaces(int32_t)
{
    return false;
}

void GroundViewerImpl::CollectTileSurfaces(int32_t, TileSurfaces& surfaces,
                                           TileWeights& weights) const
{
    surfaces.clear();
    weights.clear();
}

bool GroundViewerImpl::AssignTileShader(int32_t, const TileSurfaces&)
{
    return false;
}

bool GroundViewerImpl::FillBlendMaps(int32_t, const TileSurfaces&)
{
    return false;
}

bool GroundViewerImpl::FillWeightMap(int32_t, const TileWeights&)
{
    return false;
}

uint32_t GroundViewerImpl::PackBlendTexel(const NiColorA&, const PixelFormatDesc&)
{
    return 0;
}

EShader GroundViewerImpl::GetDeepSeaShader(EShader shader)
{
    if (shader >= SHADER_GROUNDTILE_FIRST && shader <= SHADER_GROUNDTILE_LAST)
        return static_cast<EShader>(shader + (SHADER_GROUNDTILEDEEPSEA_FIRST -
                                              SHADER_GROUNDTILE_FIRST));
    return SHADER_NONE;
}

void GroundViewerImpl::CountSurfaceVertices(const std::vector<int32_t>& vertices, int32_t channel,
                                            std::map<int32_t, NiPoint3>& weights)
{
    for (const int32_t vertex : vertices)
        AddToChannel(weights[vertex], channel, 1.0f);
}

void GroundViewerImpl::AddToChannel(NiPoint3& weight, int32_t channel, float value)
{
    if (channel == 0)
        weight.x += value;
    else if (channel == 1)
        weight.y += value;
    else if (channel == 2)
        weight.z += value;
}
