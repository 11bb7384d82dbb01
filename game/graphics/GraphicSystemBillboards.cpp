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
#include "game/data/LogFiles.h"
#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"
#include "platform/win32/Random.h"

#include <algorithm>

#include <array>

namespace
{
// The first two numbers go to the sprite sets: 17 for plants and objects, 18 for icons and rays.
// The third is looked up in the shader system and given to the billboard batches.
constexpr uint32_t kBillboardShader = 17;
constexpr uint32_t kBillboardUnlitShader = 18;
constexpr int32_t kBillboardPickShader = 19;
constexpr char kEnvironment[] = "environment";
constexpr char kIconFolder[] = "objecticons";
constexpr std::array<const char*, 4> kBillboardFolders = {"animaldevice", "decoration", "special",
                                                          "service"};
// The position in this table is the value of an object's OBJECTICON variable, so the order must
// not change. The count of nine is repeated as kIconCount in GraphicSystemFrame.cpp, which ignores
// higher values.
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

// Needs the graphic data, the object definitions and the shader system to be up, since their file
// times and a shader are read here. With the feature off it succeeds without creating anything,
// which is why the users of m_BillboardSystem test it for null.
bool GraphicSystemImpl::InitializeBillboards()
{
    if (!GetGraphicSettings().IsEnabled(GraphicSettings::BILLBOARD_TEXTURES))
        return true;

    std::string textureLayer;
    // The objective tag is optional: without this item the layer name stays empty, no tag sprite
    // is added and m_TagSprite is not set here.
    if (ConfigObject::ItemExists("objectivetexture", "."))
    {
        ConfigObject settings("objectivetexture", ".");
        bool ok = false;
        textureLayer = settings.GetValue("texturelayer", ok, "");
        m_TagWidth = static_cast<float>(settings.GetValue<uint32_t>("width", ok, 0u));
        m_TagHeight = static_cast<float>(settings.GetValue<uint32_t>("height", ok, 0u));
        m_TagAlpha = settings.GetValue<float>("alphafactor", ok, 0.75f);
    }

    // The pages are made from textures, definitions and shaders, so the newest time of all three
    // stamps the cache. The same stamp is given to TryLoadCache and SaveCache.
    const int64_t stamp =
        Newer(Newer(GRAPHICDATA().GetNewestFileTime(), DATA().GetNewestDefinitionTime()),
              SHADERSYSTEM().GetNewestShaderFileTime());

    m_SpriteRepository = std::make_unique<SpriteRepository>();
    SpriteRepository& sprites = *m_SpriteRepository;
    // Set before the cache is tried, so that loaded and newly built pages are handled under the
    // same compression.
    sprites.SetCompression(XMLDOCUMENT().GetCompression());
    LogFiles& log = LOGFILES();
    log.m_File = u"GraphicSystemBillboards.cpp";
    log.m_Line = __LINE__;
    if (sprites.TryLoadCache(stamp))
        log.WriteConsoleEntry(u"billboard pages loaded from the cache");
    else
    {
        // Rendering the plants sways the wind, which draws from the process-wide generator.
        // What the start-up draws after the pages (the grass, the wind, the light rays) must
        // not depend on whether the pages were built or loaded.
        const uint32_t randomState = platform::GlobalRandom().State();
        // Zero alpha steps still give one stage, so the plant set is not empty.
        const uint8_t stages = std::max<uint8_t>(m_AlphaSteps, 1);
        // The plant pages hold one row of stages: their height is the next power of two, so
        // that any stage count gives the plants their sprites.
        uint32_t plantHeight = 1;
        // Each stage takes 128 rows: 3 stages need 384 and get 512, 5 need 640 and get 1024. The
        // largest count, 255, needs 32640 and stops at 32768, which still fits the 16-bit height.
        while (plantHeight < stages * 128u)
            plantHeight <<= 1;
        const uint16_t plants =
            sprites.AddTextureSet(1, kBillboardShader, stages, 1, 128, 512,
                                  static_cast<uint16_t>(std::min<uint32_t>(plantHeight, 32768)),
                                  true);
        if (sprites.AddFolder(plants, "plant"))
            sprites.BuildTextureSet(plants);

        const uint16_t icons =
            sprites.AddTextureSet(0, kBillboardUnlitShader, 1, 1, 128, 1024, 1024, true);
        if (sprites.AddFolder(icons, kIconFolder))
            sprites.BuildTextureSet(icons);

        const uint16_t rays =
            sprites.AddTextureSet(0, kBillboardUnlitShader, 1, 1, 128, 1024, 1024, true);
        sprites.AddGraphic(rays, "lightray", kEnvironment);
        // The tag's texture shares the set of the light rays, so it has to be added before that
        // set is built below.
        if (!textureLayer.empty())
            sprites.AddGraphic(rays, textureLayer, kEnvironment);
        sprites.BuildTextureSet(rays);

        const uint16_t objects =
            sprites.AddTextureSet(1, kBillboardShader, 1, 1, 128, 1024, 1024, true);
        const ObjectDefinitionStore& store = DATA();
        for (const char* folder : kBillboardFolders)
        {
            const uint32_t count = store.CountObjectFiles(folder);
            for (uint32_t i = 0; i < count; ++i)
            {
                const std::string item = store.GetObjectFileName(i, folder);
                // A listed definition file without a matching configuration item is passed over.
                if (!ConfigObject::ItemExists(item, folder))
                    continue;
                ConfigObject object(item, folder);
                if (object.GetObject() && object.GetObject()->FindBoolVariableByName("billboard"))
                    sprites.AddObject(objects, item, folder);
            }
        }
        sprites.BuildTextureSet(objects);
        // Saved after the last set is built, so that the cache holds all four.
        sprites.SaveCache(stamp);
        platform::GlobalRandom().Seed(randomState);
        log.m_File = u"GraphicSystemBillboards.cpp";
        log.m_Line = __LINE__;
        log.WriteConsoleEntry(u"billboard pages built");
    }

    // The billboard system gets a bare pointer while m_SpriteRepository keeps the ownership; the
    // repository therefore has to be complete before this and outlive the system.
    m_BillboardSystem = std::make_unique<CBillboardSystem>(m_SpriteRepository.get());
    m_BillboardSystem->CreateBatches(SHADERSYSTEM().GetShader(kBillboardPickShader));
    if (!textureLayer.empty())
    {
        // The tag and icon tables hold the sprite index plus one: 0 is a real sprite index.
        uint16_t sprite = 0;
        // The lookup serves as a test that the sprite exists; the stored number comes from
        // AddSprite. Index 0 is stored as 1, and UpdateFrame subtracts the one again when it
        // draws.
        if (m_SpriteRepository->FindSprite(textureLayer, kEnvironment, sprite))
            m_TagSprite = static_cast<uint16_t>(m_BillboardSystem->AddSprite(textureLayer,
                                                                             kEnvironment) +
                                                1);
    }
    InitializeObjectIcons();
    return true;
}

bool GraphicSystemImpl::InitializeObjectIcons()
{
    // Every entry starts as 0, meaning no sprite. Icons whose texture is not found stay that way
    // and QueueIcon skips them.
    m_IconSprites.assign(kIconNames.size(), 0);
    if (!m_BillboardSystem)
        return true;
    // Starts at 1 because icon value 0 means that the object shows no icon.
    for (size_t i = 1; i < kIconNames.size(); ++i)
    {
        uint16_t sprite = 0;
        if (m_SpriteRepository->FindSprite(kIconNames[i], kIconFolder, sprite))
            m_IconSprites[i] =
                static_cast<uint16_t>(m_BillboardSystem->AddSprite(kIconNames[i], kIconFolder) + 1);
    }
    return true;
}

void GraphicSystemImpl::TerminateBillboards()
{
    // The system goes before the repository, since it was built on a pointer to it.
    m_BillboardSystem.reset();
    m_SpriteRepository.reset();
    m_IconSprites.clear();
}
