// The graphic system's billboards, object icons and objective tags: the sprite sets, the
// billboard system on them, the tag sprite and the icon sprite table.
#include "game/graphics/GraphicSystemImpl.h"

#include "game/data/ConfigObject.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/SpriteRepository.h"
#include "game/world/GameObject.h"

#include <array>

namespace
{
constexpr int32_t kBillboardPickShader = 19;
constexpr char kEnvironment[] = "environment";
constexpr char kIconFolder[] = "objecticons";
constexpr std::array<const char*, 4> kBillboardFolders = {"animaldevice", "decoration", "special",
                                                          "service"};
constexpr std::array<const char*, 9> kIconNames = {"",       "happy",  "unsatisfied",
                                                   "danger", "dead",   "health",
                                                   "closed", "research", "production"};

// The larger stamp: signed on the high word, unsigned on the low word.
int64_t Newer(int64_t a, int64_t b)
{
    const auto high = [](int64_t v) { return static_cast<int32_t>(v >> 32); };
    const auto low = [](int64_t v) { return static_cast<uint32_t>(v); };
    if (high(a) != high(b))
        return high(a) > high(b) ? a : b;
    return low(a) >= low(b) ? a : b;
}
} // namespace

bool GraphicSystemImpl::InitializeBillboards()
{
    if (!GetGraphicSettings().IsEnabled(GraphicSettings::BILLBOARD_TEXTURES))
        return true;

    std::string textureLayer;
    if (ConfigObject::ItemExists("objectivetexture", "."))
    {
        ConfigObject settings("objectivetexture", ".");
        bool ok = false;
        textureLayer = settings.GetValue("texturelayer", ok, "");
        m_TagWidth = static_cast<float>(settings.GetValue<uint32_t>("width", ok, 0u));
        m_TagHeight = static_cast<float>(settings.GetValue<uint32_t>("height", ok, 0u));
        m_TagAlpha = settings.GetValue<float>("alphafactor", ok, 0.75f);
    }

    const int64_t stamp =
        Newer(Newer(GRAPHICDATA().GetNewestFileTime(), DATA().GetNewestDefinitionTime()),
              SHADERSYSTEM().GetNewestShaderFileTime());

    m_SpriteRepository = std::make_unique<SpriteRepository>();
    SpriteRepository& sprites = *m_SpriteRepository;
    if (!sprites.LoadCache(stamp))
    {
        const int32_t plants =
            sprites.CreateSet(1, 17, m_AlphaSteps, true, 128, 512, m_AlphaSteps * 128u, true, false);
        if (sprites.AddFolder(plants, "plant"))
            sprites.FinishSet(plants);

        const int32_t icons = sprites.CreateSet(0, 18, 1, true, 128, 1024, 1024, true, false);
        if (sprites.AddFolder(icons, kIconFolder))
            sprites.FinishSet(icons);

        const int32_t rays = sprites.CreateSet(0, 18, 1, true, 128, 1024, 1024, true, false);
        sprites.AddSprite(rays, "lightray", kEnvironment);
        if (!textureLayer.empty())
            sprites.AddSprite(rays, textureLayer, kEnvironment);
        sprites.FinishSet(rays);

        const int32_t objects = sprites.CreateSet(1, 17, 1, true, 128, 1024, 1024, true, false);
        const ObjectDefinitionStore& store = DATA();
        for (const char* folder : kBillboardFolders)
        {
            const uint32_t count = store.CountObjectFiles(folder);
            for (uint32_t i = 0; i < count; ++i)
            {
                const std::string item = store.GetObjectFileName(i, folder);
                if (!ConfigObject::ItemExists(item, folder))
                    continue;
                ConfigObject object(item, folder);
                if (object.GetObject() && object.GetObject()->FindBoolVariableByName("billboard"))
                    sprites.AddObjectSprite(objects, item, folder);
            }
        }
        sprites.FinishSet(objects);
        sprites.SaveCache(stamp);
    }

    m_BillboardSystem = std::make_unique<CBillboardSystem>(m_SpriteRepository.get());
    m_BillboardSystem->SetPickShader(SHADERSYSTEM().GetShader(kBillboardPickShader));
    if (!textureLayer.empty())
        m_TagSprite = m_BillboardSystem->FindSprite(textureLayer, kEnvironment);
    InitializeObjectIcons();
    return true;
}

bool GraphicSystemImpl::InitializeObjectIcons()
{
    m_IconSprites.assign(kIconNames.size(), 0);
    if (!m_BillboardSystem)
        return true;
    for (size_t i = 1; i < kIconNames.size(); ++i)
        m_IconSprites[i] = m_BillboardSystem->FindSprite(kIconNames[i], kIconFolder);
    return true;
}

void GraphicSystemImpl::TerminateBillboards()
{
    m_BillboardSystem.reset();
    m_SpriteRepository.reset();
    m_IconSprites.clear();
}
