/*
 * Fills a table of shaders by asking the shader factory for each name in kShaderNames, and stamps
 * the shader folder with its newest file time. Initialize needs the factory to be installed
 * already. Afterwards drawing code reads the slots through GetShader, until ReleaseShaders drops
 * the references.
 */
#include "game/graphics/CShaderSystemImpl.h"

#include "engine/main/ShaderFactory.h"
#include "game/data/LogFiles.h"
#include "game/graphics/GraphicUtil.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <vector>

TAMBER_DEFINE_SYSTEM(SHADERSYSTEM, CShaderSystemImpl)

namespace
{
// Names by EShader value; slot 0 has none.
const char* const kShaderNames[SHADER_COUNT] = {
    "",
    "LitSkinning",
    "UnlitSkinning",
    "SkinnedPicking",
    "UnskinnedPicking",
    "Standard",
    "StandardShadow",
    "LitSkinningNBT",
    "UnlitSkinningNBT",
    "SkinnedPickingNBT",
    "UnskinnedPickingNBT",
    "StandardNBT",
    "StandardNBTShadow",
    "StandardNBTParallax",
    "Shadow",
    "ShadowPlant",
    "LitSkinningCaustics",
    "Billboard",
    "BillboardUnlit",
    "BillboardPick",
    "Grass",
    "ExtArea",
    "Clouds",
    "Skydome",
    "Panorama",
    "BrightPassFilter",
    "BlurX",
    "BlurY",
    "Bloom",
    "GroundTileSingleSet",
    "GroundTileDoubleSet",
    "GroundTileTrippleSet",
    "GroundTileQuadSet",
    "GroundTileQuintSet",
    "GroundTileSextSet",
    "GroundTileSeptSet",
    "GroundTileOctSet",
    "GroundTileNonSet",
    "GroundTileDecSet",
    "GroundTileSingleSetDeepSea",
    "GroundTileDoubleSetDeepSea",
    "GroundTileTrippleSetDeepSea",
    "GroundTileQuadSetDeepSea",
    "GroundTileQuintSetDeepSea",
    "GroundTileSextSetDeepSea",
    "GroundTileSeptSetDeepSea",
    "GroundTileOctSetDeepSea",
    "GroundTileNonSetDeepSea",
    "GroundTileDecSetDeepSea",
    "PickGroundTile",
    "PickGroundTileDeepSea",
    "Branch",
    "Frond",
    "Leaf",
    "BranchPick",
    "FrondPick",
    "LeafPick",
    "BranchNBT",
    "BranchNBTPick",
    "Fur",
    "FurSkinning",
    "Reflection",
};

const char* const kShaderFolder = "shader";
} // namespace

CShaderSystemImpl::CShaderSystemImpl() = default;

CShaderSystemImpl::~CShaderSystemImpl() = default;

// The names stand in EShader order, so a new value needs its name at the same index. Index 31, for
// example, is SHADER_GROUNDTILE_FIRST + 2 and names the tile with three sets. A skipped entry at
// the end would be a null pointer, from which no string can be made.
std::string CShaderSystemImpl::GetShaderName(int32_t shader)
{
    if (shader < 1 || shader >= SHADER_COUNT)
        return std::string();
    return kShaderNames[shader];
}

// Returns a bare pointer; the slot holds the reference, so callers must not rely on it after
// ReleaseShaders.
NiShader* CShaderSystemImpl::GetShader(int32_t shader) const
{
    if (shader < 0 || shader >= SHADER_COUNT)
        return nullptr;
    return m_Shaders[static_cast<size_t>(shader)];
}

bool CShaderSystemImpl::Initialize()
{
    ShaderFactory* factory = ShaderFactory::GetInstance();
    if (!factory)
    {
        LOGFILES().LogError(false, u"NiD3DShaderFactory could not be retrieved!");
        return false;
    }
    // A shader that is not found does not end the loop or change the result; its slot is simply
    // null.
    for (int32_t i = 0; i < SHADER_COUNT; ++i)
    {
        const std::string name = GetShaderName(i);
        NiShaderPtr& slot = m_Shaders[static_cast<size_t>(i)];
        if (name.empty())
            slot = nullptr;
        else
            slot = factory->RetrieveShader(name.c_str(), 0, true);
    }

    std::vector<std::string> files;
    ListFilesByExtension(kShaderFolder, "fx", true, files);
    ListFilesByExtension(kShaderFolder, "nsf", true, files);
    for (const std::string& file : files)
    {
        // The newest time only ever rises, also over repeated calls, and unreadable files are left
        // out.
        const int64_t time = ShaderFileTime(file);
        if (time != -1)
            m_NewestFileTime = std::max(m_NewestFileTime, time);
    }
    return true;
}

void CShaderSystemImpl::ReleaseShaders()
{
    // Starts at 1 because Initialize never puts a shader into slot 0.
    for (size_t i = 1; i < m_Shaders.size(); ++i)
        m_Shaders[i] = nullptr;
}

int64_t ShaderFileTime(const std::string& path)
{
    struct stat status
    {
    };
    if (path.empty() || ::stat(platform::ResolvePath(path).c_str(), &status) != 0)
        return -1;
    const std::time_t written = status.st_mtime;
    std::tm local{};
    if (!::localtime_r(&written, &local))
        return -1;
    // The casts keep the sum in 64 bits, since it outgrows 32. Midnight on 1 March 2024 has
    // tm_year 124 and tm_yday 60, so it gives (124 * 365 + 60) * 86400 = 3915648000.
    return static_cast<int64_t>(local.tm_year) * 365 * 86400 +
           static_cast<int64_t>(local.tm_yday) * 86400 +
           static_cast<int64_t>(local.tm_hour) * 3600 + static_cast<int64_t>(local.tm_min) * 60 +
           local.tm_sec;
}
