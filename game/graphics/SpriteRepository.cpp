/*
 * Builds and looks up billboard sprites, small pictures of objects or loaded textures packed into
 * atlas pages. AddTextureSet opens a set, the other Add methods queue sources in it, and
 * BuildTextureSet renders the object pictures, lays out and compresses the pages and appends one
 * record per source. Lookups lead from a 16-bit sprite index to its set, page and texture
 * coordinates. SaveCache stores the records and page file names as XML, and TryLoadCache restores
 * them or leaves the repository empty. While a picture is drawn, the world's lights and light
 * constants are replaced, and they are put back afterwards.
 */
#include "game/graphics/SpriteRepository.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/Matrix33.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiTexture.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/XmlDocument.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicFrameSiblings.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/RenderTexture.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "platform/d3dx9/D3DXImageWriter.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kSpritePi = std::numbers::pi_v<float>;
constexpr int32_t kCacheVersion = 1;
constexpr float kCameraNear = 100.0f;
constexpr float kCameraFar = 20000.0f;
// The pictures are lit by a white light of their own: a page is built once for every time of
// day and weather, and the billboard shaders light its quads with the sun's colour when drawn.
constexpr float kPictureAmbient = 1.0f;
constexpr float kPictureDiffuse = 1.0f;
// The light falls along the picture camera's view, this much downwards.
constexpr float kPictureLightDrop = 0.6f;

// The light constants of the world's shaders, replaced while a picture is drawn.
constexpr const char* kLightConstants[] = {"SunLightDirectionWS", "SunLightAmbient",
                                           "SunLightDiffuse",     "SunLightSpecular",
                                           "LightDir",            "LightAmbient",
                                           "LightDiffuse",        "LightSpecular"};
constexpr uint32_t kClearAll =
    NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER | NiRenderer::CLEAR_STENCIL;

bool PowerOfTwo(uint32_t value)
{
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64. Zero
    // would pass that test and is therefore excluded separately.
    return value != 0 && (value & (value - 1)) == 0;
}

bool SameName(const std::string& a, const std::string& b)
{
    // Both ends are passed, so names of different length compare unequal instead of being read
    // past the end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string LowerSpriteName(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

platform::IDirect3DDevice9* SpriteDevice()
{
    // Null when there is no renderer or when it is not the Direct3D 9 one; the callers treat both
    // as a failure.
    auto* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    return renderer ? renderer->GetD3DDevice() : nullptr;
}

bool EnsureSettingsFolder()
{
    return platform::DirectoryExists(SpriteRepository::kSettingsFolder) ||
           platform::CreateDirectory(SpriteRepository::kSettingsFolder);
}

// A process-wide count of the pages written, so that page files of one run never collide.
uint32_t s_PageCounter = 0;

// The page texture in DXT3 with its full mip chain, each level box-filtered from the page.
platform::IDirect3DTexture9* CompressPage(platform::IDirect3DDevice9* device,
                                          platform::IDirect3DTexture9* page)
{
    platform::D3DSURFACE_DESC desc{};
    if (platform::FAILED(page->GetLevelDesc(0, &desc)))
        return nullptr;
    platform::IDirect3DTexture9* compressed = nullptr;
    // A level count of 0 asks for the full mip chain. The result belongs to the caller, and the
    // page passed in is neither changed nor released.
    if (platform::FAILED(platform::D3DXCreateTexture(device, desc.Width, desc.Height, 0, 0,
                                                     platform::D3DFMT_DXT3,
                                                     platform::D3DPOOL_MANAGED, &compressed)) ||
        !compressed)
        return nullptr;
    platform::IDirect3DSurface9* from = nullptr;
    bool ok = platform::SUCCEEDED(page->GetSurfaceLevel(0, &from)) && from;
    // Each level is scaled from the full-size page, not from the level above it, and the load also
    // converts to the compressed format. The loop stops at the first level that fails, and the
    // partly filled texture is then released.
    for (uint32_t level = 0; ok && level < compressed->GetLevelCount(); ++level)
    {
        platform::IDirect3DSurface9* to = nullptr;
        ok = platform::SUCCEEDED(compressed->GetSurfaceLevel(level, &to)) && to &&
             platform::SUCCEEDED(platform::D3DXLoadSurfaceFromSurface(
                 to, nullptr, nullptr, from, nullptr, nullptr, platform::D3DX_DEFAULT, 0));
        if (to)
            to->Release();
    }
    if (from)
        from->Release();
    if (!ok)
    {
        compressed->Release();
        return nullptr;
    }
    return compressed;
}

// The rendered picture read back through system memory and copied keyed into the locked page.
bool CopyRenderedPicture(platform::IDirect3DDevice9* device, NiRenderedTexture* target,
                         uint8_t* page, uint32_t pagePitch, uint32_t x, uint32_t y)
{
    platform::IDirect3DTexture9* rendered = GetD3DTexture(target);
    if (!rendered)
        return false;
    platform::D3DSURFACE_DESC desc{};
    if (platform::FAILED(rendered->GetLevelDesc(0, &desc)))
        return false;
    platform::IDirect3DTexture9* memory = nullptr;
    // GetRenderTargetData copies only between surfaces of the same size and format, so the
    // system-memory texture takes both from the rendered one.
    if (platform::FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format,
                                               platform::D3DPOOL_SYSTEMMEM, &memory)) ||
        !memory)
        return false;
    platform::IDirect3DSurface9* from = nullptr;
    platform::IDirect3DSurface9* to = nullptr;
    bool ok = platform::SUCCEEDED(rendered->GetSurfaceLevel(0, &from)) &&
              platform::SUCCEEDED(memory->GetSurfaceLevel(0, &to)) &&
              platform::SUCCEEDED(device->GetRenderTargetData(from, to));
    if (ok)
    {
        platform::D3DLOCKED_RECT locked{};
        ok = platform::SUCCEEDED(to->LockRect(&locked, nullptr, platform::D3DLOCK_READONLY)) &&
             locked.Pitch > 0;
        if (ok)
        {
            CopyPictureKeyed(static_cast<const uint8_t*>(locked.pBits),
                             static_cast<uint32_t>(locked.Pitch), desc.Width, desc.Height, page,
                             pagePitch, x, y);
            to->UnlockRect();
        }
    }
    // The surfaces are released whatever happened above. Each pointer is still null if its step in
    // the chain was not reached.
    if (from)
        from->Release();
    if (to)
        to->Release();
    memory->Release();
    return ok;
}

// A loaded picture copied as it is, alpha included, into the page at (x, y).
bool CopyLoadedPicture(NiTexture* texture, platform::IDirect3DTexture9* page, uint32_t x,
                       uint32_t y)
{
    platform::IDirect3DTexture9* source = GetD3DTexture(texture);
    platform::D3DSURFACE_DESC desc{}, pageDesc{};
    // The picture must fit into the page at its position, otherwise nothing is copied.
    if (!source || platform::FAILED(source->GetLevelDesc(0, &desc)) ||
        platform::FAILED(page->GetLevelDesc(0, &pageDesc)) || x + desc.Width > pageDesc.Width ||
        y + desc.Height > pageDesc.Height)
        return false;
    platform::IDirect3DSurface9* from = nullptr;
    platform::IDirect3DSurface9* to = nullptr;
    // The destination has exactly the size of the source, so with the point filter each texel is
    // taken over without scaling.
    const platform::RECT rect{int32_t(x), int32_t(y), int32_t(x + desc.Width),
                              int32_t(y + desc.Height)};
    const bool ok = platform::SUCCEEDED(source->GetSurfaceLevel(0, &from)) &&
                    platform::SUCCEEDED(page->GetSurfaceLevel(0, &to)) &&
                    platform::SUCCEEDED(platform::D3DXLoadSurfaceFromSurface(
                        to, nullptr, &rect, from, nullptr, nullptr, platform::D3DX_FILTER_POINT,
                        0));
    if (from)
        from->Release();
    if (to)
        to->Release();
    return ok;
}
} // namespace

// Works on pixels of four bytes and checks no bounds: the caller has to make sure that the page
// holds width x height pixels from (x, y). The pitches are row lengths in bytes and may exceed
// width * 4. With x 64, y 128 and a page pitch of 4096, row 2 starts at byte 130 * 4096 + 256.
void CopyPictureKeyed(const uint8_t* source, uint32_t sourcePitch, uint32_t width,
                      uint32_t height, uint8_t* page, uint32_t pagePitch, uint32_t x, uint32_t y)
{
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint8_t* in = source + size_t(row) * sourcePitch;
        uint8_t* out = page + size_t(y + row) * pagePitch + size_t(x) * 4;
        for (uint32_t column = 0; column < width; ++column, in += 4, out += 4)
        {
            // Full magenta is the background RenderPicture clears to, and it reads the same in
            // either order of red and blue. Only the exact value counts as background; a pixel of
            // 254, 0, 255 is kept as opaque.
            if (in[0] == 255 && in[1] == 0 && in[2] == 255)
            {
                // Background turns fully transparent but gets a dark green, because the colour of
                // transparent texels still takes part when the mip levels are filtered. Magenta
                // left here would tint the edges of the smaller levels.
                out[0] = 0;
                out[1] = 64;
                out[2] = 0;
                out[3] = 0;
            }
            else
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                // The alpha of the rendered picture is ignored, so whatever is not background
                // becomes opaque.
                out[3] = 255;
            }
        }
    }
}

// ---- sources and sets ------------------------------------------------------------------------

SpriteSource::SpriteSource() = default;

SpriteSource::~SpriteSource()
{
    Release();
}

bool SpriteSource::Create(const std::string& itemName, const std::string& itemFolder)
{
    // What was held before is released first, so a failure below leaves the source without an
    // object and a graphic.
    Release();
    // The object lives only while its pictures are rendered.
    gameObject = CreatePictureObject(itemName, itemFolder, u"Source/SpriteRepository");
    if (!gameObject)
        return false;
    gameObject->ReadDistanceSettings();
    graphicObject = GRAPHICSYSTEM().CreateGraphicObject(gameObject);
    if (!graphicObject)
    {
        gameObject.reset();
        return false;
    }
    // The box starts inside out so that the first point replaces both corners. If nothing widens
    // it, the differences are -2000 and the 0.0f in the maximum makes the extent 0, a size
    // PlaceCamera refuses.
    NiPoint3 low(1000.0f, 1000.0f, 1000.0f), high(-1000.0f, -1000.0f, -1000.0f);
    ComputeModelBox(graphicObject->GetRoot(), low, high);
    const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z, 0.0f});
    // The size is the longest side after scaling: a box of 3 x 4 x 10 at scale 1.5 gives 15. It
    // decides the camera distance, the order in the atlas and the size reported for the sprite.
    objectSize = graphicObject->GetScale() * extent;
    name = itemName;
    folder = itemFolder;
    return true;
}

// Lets go of the graphic and then of the object it was made from. Name, folder, size and pictures
// stay, and BuildPages depends on that because BuildTextureSet releases each source before the
// pages are made.
void SpriteSource::Release()
{
    if (graphicObject)
    {
        GRAPHICSYSTEM().DestroyGraphicObject(graphicObject);
        graphicObject = nullptr;
    }
    gameObject.reset();
}

SpriteTextureSet::SpriteTextureSet() = default;
SpriteTextureSet::~SpriteTextureSet() = default;

uint32_t SpriteTextureSet::BlocksPerRow() const
{
    // A block holds all pictures of one source, variations side by side and stages below each
    // other. With 4 variations of 64 pixels it is 256 wide, so an atlas width of 1024 takes 4
    // blocks. The result is 0 for an empty block or one that is too wide.
    const uint32_t block = uint32_t(variations) * spriteSize;
    return block ? atlasWidth / block : 0;
}

uint32_t SpriteTextureSet::RowsPerPage() const
{
    // With 2 stages of 64 pixels a block is 128 high, so an atlas height of 512 takes 4 rows.
    const uint32_t block = spriteSize * uint32_t(stages);
    return block ? atlasHeight / block : 0;
}

std::vector<std::vector<std::vector<std::unique_ptr<SpriteSource>>>> SpriteTextureSet::LayOutPages()
{
    // The result is nested as pages, rows and blocks, filled in the order of the queue. With 4
    // columns and 4 rows, 18 sources give one full page and a second one with a single row of two.
    std::vector<std::vector<std::vector<std::unique_ptr<SpriteSource>>>> pages;
    const uint32_t columns = BlocksPerRow(), rows = RowsPerPage();
    if (columns == 0 || rows == 0)
        return pages;
    size_t next = 0;
    while (next < pending.size())
    {
        // Pages and rows are opened only while a source is left, so none is ever empty and
        // BuildPages can rely on the front row of each page.
        auto& page = pages.emplace_back();
        while (page.size() < rows && next < pending.size())
        {
            auto& row = page.emplace_back();
            while (row.size() < columns && next < pending.size())
                row.push_back(std::move(pending[next++]));
        }
    }
    // The sources have been moved out, so only empty pointers remain to be cleared.
    pending.clear();
    return pages;
}

// Draws each page on an uncompressed canvas, compresses it, saves it if wanted and only then
// publishes its sprites. A failure ends the work but keeps the pages finished before it. The
// sources are consumed by the layout, so they are not available for a second attempt after that.
bool SpriteTextureSet::BuildPages(uint16_t setIndex, std::vector<SpriteInfo>& sprites)
{
    platform::IDirect3DDevice9* device = SpriteDevice();
    if (!device)
        return false;
    if (!pending.empty() && (BlocksPerRow() == 0 || RowsPerPage() == 0))
        return false; // the atlas cannot hold one block
    auto pages = LayOutPages();
    EnsureSettingsFolder();
    for (size_t p = 0; p < pages.size(); ++p)
    {
        auto& page = pages[p];
        // The canvas is cut to what is used. The first row is the fullest, so it sets the width:
        // two blocks of 4 x 2 pictures of 64 pixels need 512 x 128 instead of the whole atlas.
        const uint32_t width = uint32_t(variations) * spriteSize * uint32_t(page.front().size());
        const uint32_t height = spriteSize * uint32_t(stages) * uint32_t(page.size());
        platform::IDirect3DTexture9* canvas = nullptr;
        if (platform::FAILED(platform::D3DXCreateTexture(device, width, height, 1, 0,
                                                         platform::D3DFMT_A8R8G8B8,
                                                         platform::D3DPOOL_MANAGED, &canvas)) ||
            !canvas)
            return false;

        // Records are collected per page and join the sprites only once the texture exists, so no
        // sprite refers to a page that failed.
        std::vector<SpriteInfo> made;
        for (size_t r = 0; r < page.size(); ++r)
            for (size_t k = 0; k < page[r].size(); ++k)
            {
                SpriteSource& source = *page[r][k];
                // This is the index the record will have after the page is appended, as the ones
                // in made are added in the same order.
                source.spriteIndex = uint16_t(sprites.size() + made.size());
                SpriteInfo info;
                info.name = source.name;
                info.folder = source.folder;
                info.setIndex = setIndex;
                // The page itself is added to textures further down, so the current count is
                // already its index.
                info.textureIndex = uint16_t(textures.size());
                info.blockPosition = uint16_t(k);
                info.cellSize = spriteSize;
                info.objectSize = source.objectSize;
                // The offsets are the top left corner of the block in pixels. The block in column
                // 1 and row 1 starts at (256, 128) for 4 variations and 2 stages of 64 pixels.
                info.offsetX = uint16_t(spriteSize * uint32_t(variations) * uint32_t(k));
                info.offsetY = uint16_t(spriteSize * uint32_t(stages) * uint32_t(r));
                for (size_t v = 0; v < source.pictures.size() && v < variations; ++v)
                    for (size_t s = 0; s < source.pictures[v].size() && s < stages; ++s)
                    {
                        std::unique_ptr<SpriteImage>& picture = source.pictures[v][s];
                        if (!picture)
                            continue;
                        // Variation 2 of the block in column 1 lies at 64 * (4 * 1 + 2) = 384.
                        // Stages go down the page in the same way.
                        const uint32_t x = spriteSize * uint32_t(variations * k + v);
                        const uint32_t y = spriteSize * uint32_t(stages * r + s);
                        // Rendered pictures are keyed by the processor and need the canvas locked.
                        // Loaded ones already have their alpha and are copied by D3DX, for which
                        // the canvas must not be locked, so the lock is held only around a single
                        // picture.
                        if (picture->kind == 1 && picture->target)
                        {
                            platform::IDirect3DSurface9* surface = nullptr;
                            platform::D3DLOCKED_RECT locked{};
                            if (platform::SUCCEEDED(canvas->GetSurfaceLevel(0, &surface)) &&
                                surface)
                            {
                                if (platform::SUCCEEDED(surface->LockRect(&locked, nullptr, 0)))
                                {
                                    CopyRenderedPicture(device, picture->target,
                                                        static_cast<uint8_t*>(locked.pBits),
                                                        uint32_t(locked.Pitch), x, y);
                                    surface->UnlockRect();
                                }
                                surface->Release();
                            }
                        }
                        else if (picture->kind == 0 && picture->texture)
                            CopyLoadedPicture(picture->texture, canvas, x, y);
                        // Each picture is let go as soon as it has been copied, which frees the
                        // render targets while the page is still being filled.
                        picture.reset();
                    }
                made.push_back(info);
            }

        platform::IDirect3DTexture9* compressed = CompressPage(device, canvas);
        canvas->Release();
        if (!compressed)
            return false;
        platform::D3DSURFACE_DESC desc{};
        compressed->GetLevelDesc(0, &desc);
        // The name joins the counter, the page number within this build and the size, for example
        // "bbtex_0_0_512x128.dds".
        const std::string path = std::string(SpriteRepository::kSettingsFolder) + "\\bbtex_" +
                                 std::to_string(s_PageCounter++) + "_" + std::to_string(p) +
                                 "_" + std::to_string(desc.Width) + "x" +
                                 std::to_string(desc.Height) + ".dds";
        if (savePages && (path.size() > 512 ||
                          platform::FAILED(platform::D3DXSaveTextureToFile(
                              platform::ResolvePath(path).c_str(), platform::D3DXIFF_DDS,
                              compressed, nullptr))))
        {
            compressed->Release();
            return false;
        }
        NiPointer<NiTexture> texture = WrapD3DTexture(compressed);
        if (!texture)
            return false;
        // textures and textureNames grow together, so one index serves both. LoadCache keeps the
        // same rule.
        textures.push_back(texture);
        textureNames.push_back(path);
        for (SpriteInfo& info : made)
        {
            sprites.push_back(std::move(info));
            ++spriteCount;
        }
    }
    return true;
}

// ---- the repository --------------------------------------------------------------------------

SpriteRepository::SpriteRepository() : m_Document(std::make_unique<XmlDocument>())
{
    // Without a renderer m_Ready stays false, and the lookups by sprite and the building methods
    // that test it then fail instead of using a missing camera or light.
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer)
        return;
    m_Camera = CreatePictureCamera(renderer, kCameraNear, kCameraFar);
    m_PictureLight = new NiDirectionalLight;
    m_PictureLight->SetAmbientColor(NiColor(kPictureAmbient, kPictureAmbient, kPictureAmbient));
    m_PictureLight->SetDiffuseColor(NiColor(kPictureDiffuse, kPictureDiffuse, kPictureDiffuse));
    m_PictureLight->SetSpecularColor(NiColor(0.0f, 0.0f, 0.0f));
    m_PictureLight->SetDimmer(1.0f);
    m_PictureLight->SetSwitch(true);
    m_Ready = true;
}

SpriteRepository::~SpriteRepository()
{
    Clear();
    m_Stack.clear();
}

// Drops the sets and sprites and also the camera and the light. As the constructor is where those
// are made, the repository cannot be built up again after this call.
void SpriteRepository::Clear()
{
    m_Sets.clear();
    m_Sprites.clear();
    if (m_Camera)
    {
        m_Camera->SetScene(nullptr);
        m_Camera->SetRenderer(nullptr);
    }
    m_Camera = nullptr;
    m_PictureLight = nullptr;
    m_Ready = false;
}

uint16_t SpriteRepository::AdoptTextureSet(std::unique_ptr<SpriteTextureSet> set)
{
    // The index is the position in m_Sets. Sets are only appended or cleared all together, so an
    // index stays valid until then. The 16-bit limit is checked by the callers' side, in
    // AddTextureSet.
    m_Sets.push_back(std::move(set));
    return uint16_t(m_Sets.size() - 1);
}

const SpriteTextureSet* SpriteRepository::GetSet(uint16_t set) const
{
    // An index out of range, kInvalidSet included, gives null, which the other lookups pass on as
    // their own empty result.
    return set < m_Sets.size() ? m_Sets[set].get() : nullptr;
}

bool SpriteRepository::FindSprite(const std::string& name, const std::string& folder,
                                  uint16_t& index) const
{
    if (!m_Ready)
        return false;
    // A linear search in which upper and lower case do not matter and the first match wins. It
    // ends at 0xFFFF because the index has 16 bits, and index is left untouched when nothing is
    // found.
    for (size_t i = 0; i < m_Sprites.size() && i <= 0xFFFF; ++i)
        if (SameName(m_Sprites[i].name, name) && SameName(m_Sprites[i].folder, folder))
        {
            index = uint16_t(i);
            return true;
        }
    return false;
}

float SpriteRepository::GetObjectSize(uint16_t sprite) const
{
    return m_Ready && sprite < m_Sprites.size() ? m_Sprites[sprite].objectSize : 0.0f;
}

NiTexture* SpriteRepository::GetTexture(uint16_t set, uint16_t texture) const
{
    // Both indices are checked, so this also serves LoadCache for testing records that come from a
    // file.
    const SpriteTextureSet* s = GetSet(set);
    return s && texture < s->textures.size() ? s->textures[texture] : nullptr;
}

NiTexture* SpriteRepository::GetTextureForSprite(uint16_t sprite) const
{
    if (!m_Ready || sprite >= m_Sprites.size())
        return nullptr;
    return GetTexture(m_Sprites[sprite].setIndex, m_Sprites[sprite].textureIndex);
}

uint32_t SpriteRepository::GetShaderIndex(uint16_t set) const
{
    const SpriteTextureSet* s = GetSet(set);
    return s ? s->shaderIndex : 0;
}

bool SpriteRepository::GetSpriteTexCoords(uint16_t sprite, uint32_t variation, uint32_t stage,
                                          float& umin, float& vmin, float& umax,
                                          float& vmax) const
{
    if (!m_Ready || sprite >= m_Sprites.size())
        return false;
    const SpriteInfo& info = m_Sprites[sprite];
    NiTexture* texture = GetTexture(info.setIndex, info.textureIndex);
    // A page without width or height is refused because both are divisors below.
    if (!texture || texture->GetWidth() == 0 || texture->GetHeight() == 0)
        return false;
    const float w = float(texture->GetWidth()), h = float(texture->GetHeight());
    const float c = float(info.cellSize);
    // For cell size 64 and offset (256, 128) on a 1024 x 512 page, variation 2 and stage 1 start
    // at (128 + 256) / 1024 = 0.375 and (64 + 128) / 512 = 0.375 and end at 0.4375 and 0.5.
    // Variation and stage are not checked against the set, so the caller has to keep them in
    // range.
    umin = (float(variation) * c + float(info.offsetX)) / w;
    vmin = (float(stage) * c + float(info.offsetY)) / h;
    umax = umin + c / w;
    vmax = vmin + c / h;
    return true;
}

uint32_t SpriteRepository::EstimateMemory() const
{
    // Counts the bookkeeping in main memory. A texture enters with the size of its pointer only,
    // not with its pixels, and the sum is capped to fit the result type.
    size_t bytes = sizeof(*this) + sizeof(XmlDocument);
    for (const auto& set : m_Sets)
    {
        bytes += sizeof(SpriteTextureSet) + set->textures.capacity() * sizeof(void*);
        for (const auto& source : set->pending)
        {
            bytes += sizeof(SpriteSource);
            for (const auto& stages : source->pictures)
                bytes += sizeof(stages) + stages.size() * sizeof(SpriteImage);
        }
        for (const std::string& name : set->textureNames)
            bytes += sizeof(name) + name.capacity();
    }
    bytes += m_Sprites.capacity() * sizeof(SpriteInfo);
    for (const SpriteInfo& info : m_Sprites)
        bytes += info.name.capacity() + info.folder.capacity();
    if (m_Camera)
        bytes += sizeof(NiCamera);
    return static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
}

// ---- building ---------------------------------------------------------------------------------

uint16_t SpriteRepository::AddTextureSet(int32_t type, uint32_t shaderIndex, uint8_t stages,
                                         uint8_t variations, uint32_t spriteSize,
                                         uint16_t atlasWidth, uint16_t atlasHeight,
                                         bool savePages)
{
    // kInvalidSet is both the error result and the upper limit for the number of sets, so no real
    // index can be mistaken for it.
    if (!PowerOfTwo(spriteSize) || !PowerOfTwo(atlasWidth) || !PowerOfTwo(atlasHeight) ||
        m_Sets.size() >= kInvalidSet)
        return kInvalidSet;
    auto set = std::make_unique<SpriteTextureSet>();
    set->type = type;
    set->shaderIndex = shaderIndex;
    set->stages = stages;
    set->variations = variations;
    set->spriteSize = spriteSize;
    set->atlasWidth = atlasWidth;
    set->atlasHeight = atlasHeight;
    set->savePages = savePages;
    return AdoptTextureSet(std::move(set));
}

bool SpriteRepository::AddFolder(uint16_t set, const std::string& folder)
{
    SpriteTextureSet* target = set < m_Sets.size() ? m_Sets[set].get() : nullptr;
    if (!target)
        return false;
    // A set of type 1 takes the object files of the folder; any other type takes the entries of
    // the graphic table's group, whose name is passed in lower case.
    if (target->type == 1)
    {
        const ObjectDefinitionStore& store = DATA();
        const uint32_t count = store.CountObjectFiles(folder);
        for (uint32_t i = 0; i < count; ++i)
            AddObject(set, store.GetObjectFileName(i, folder), folder);
        // The result says whether the folder has entries. Single objects that could not be added
        // are passed over.
        return count > 0;
    }
    const GraphicDataImpl& table = GRAPHICDATA();
    const std::string group = LowerSpriteName(folder);
    const uint32_t count = table.GetGroupSize(group);
    for (uint32_t i = 0; i < count; ++i)
        AddGraphic(set, table.GetEntryName(group, i), group);
    return count > 0;
}

bool SpriteRepository::AddObject(uint16_t set, const std::string& name, const std::string& folder)
{
    if (!m_Ready || set >= m_Sets.size())
        return false;
    auto source = std::make_unique<SpriteSource>();
    // The graphic is created here and held until BuildTextureSet has rendered its pictures, so a
    // queued source keeps its object alive.
    if (!source->Create(name, folder))
        return false;
    m_Sets[set]->pending.push_back(std::move(source));
    // The type belongs to the whole set, and BuildTextureSet replaces the pictures of every source
    // when it is 1. Objects and loaded graphics must therefore not be mixed in one set.
    m_Sets[set]->type = 1;
    return true;
}

bool SpriteRepository::AddGraphic(uint16_t set, const std::string& name, const std::string& group)
{
    if (!m_Ready || set >= m_Sets.size())
        return false;
    GraphicDataImpl& table = GRAPHICDATA();
    // The resource is loaded on demand; only a load that fails is logged.
    if (!table.IsLoaded(name, group) && !table.LoadResource(name, group))
    {
        LogFiles& log = LOGFILES();
        log.m_File = u"Source/SpriteRepository";
        log.m_Line = __LINE__;
        log.LogDebugArgs(false, u"load graphic data (#/#) failed", platform::Cp1252ToUtf16(group),
                         platform::Cp1252ToUtf16(name));
        return false;
    }
    GraphicDataEntry* entry = table.FindEntry(name, group);
    NiTexture* texture = entry ? entry->GetTexture() : nullptr;
    if (!texture)
        return false;
    auto source = std::make_unique<SpriteSource>();
    auto image = std::make_unique<SpriteImage>();
    image->kind = 0;
    image->texture = texture;
    // A loaded graphic has one picture, in variation 0 and stage 0, and needs no rendering. Its
    // object size is not set here.
    source->pictures.resize(1);
    source->pictures[0].push_back(std::move(image));
    source->name = name;
    source->folder = group;
    SpriteTextureSet& target = *m_Sets[set];
    target.pending.push_back(std::move(source));
    target.type = 0;
    // The cell size follows the texture added last and replaces the one given to AddTextureSet, so
    // the pictures of one set should have the same size.
    target.spriteSize = texture->GetWidth();
    return true;
}

bool SpriteRepository::BuildTextureSet(uint16_t set)
{
    if (!m_Ready || set >= m_Sets.size())
        return false;
    SpriteTextureSet& target = *m_Sets[set];
    if (target.type == 1)
    {
        // The largest objects come first and so share the first pages. The sort is stable, so
        // equal sizes keep the order in which they were added, and this order also fixes the
        // sprite indices.
        std::stable_sort(target.pending.begin(), target.pending.end(),
                         [](const auto& a, const auto& b) { return a->objectSize > b->objectSize; });
        NiRenderer* renderer = NiRenderer::GetRenderer();
        if (!renderer)
            return false;
        EnsureSettingsFolder();
        GraphicSystemImpl& graphics = GRAPHICSYSTEM();
        graphics.GetFrameSiblings().UpdatePlants(0.0f);
        // The variations cover half a turn: 4 of them stand at 0, 45, 90 and 135 degrees.
        const float angleStep = target.variations ? kSpritePi / float(target.variations) : 0.0f;
        // The stages run from 0 to 1 inclusive, so 5 of them are 0.25 apart. A single stage uses 0
        // only, and the test keeps the divisor from becoming 0.
        const float stageStep = target.stages < 2 ? 1.0f : 1.0f / float(target.stages - 1);
        for (auto& source : target.pending)
        {
            graphics.GetFrameSiblings().GetWindMatrices();
            source->pictures.clear();
            for (uint32_t v = 0; v < target.variations; ++v)
            {
                auto& stages = source->pictures.emplace_back();
                for (uint32_t s = 0; s < target.stages; ++s)
                {
                    // Each picture gets a render target of its own, which lives until BuildPages
                    // has copied it onto the canvas.
                    NiPointer<NiRenderedTexture> picture =
                        NiRenderedTexture::Create(target.spriteSize, target.spriteSize, renderer);
                    if (!picture)
                        continue;
                    RenderPicture(*source, picture, float(v) * angleStep, float(s) * stageStep);
                    auto image = std::make_unique<SpriteImage>();
                    image->kind = 1;
                    image->target = picture;
                    stages.push_back(std::move(image));
                }
            }
            // With its pictures taken the source needs neither object nor graphic any more. The
            // pages are built from the pictures, name and size that remain.
            source->Release();
        }
    }
    // Sets of loaded graphics come straight here, as their pictures are already in place.
    return target.BuildPages(set, m_Sprites);
}

bool SpriteRepository::RenderPicture(SpriteSource& source, NiRenderedTexture* target, float angle,
                                     float stage)
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    // Selecting the target is the last condition, so the other failures leave the renderer as it
    // was.
    if (!source.gameObject || !source.graphicObject || !renderer || !m_Camera ||
        !renderer->SetRenderTarget(target))
        return false;
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    NiCamera* master = CAMERASYSTEM().GetMasterCamera();
    GraphicObject& graphic = *source.graphicObject;
    graphics.SetFrameShaderConstants(master, nullptr);
    ShaderConstantObject constants;
    constants.kind = graphic.GetKind();
    constants.x = graphic.GetPosition().x;
    constants.y = graphic.GetPosition().y;
    constants.z = graphic.GetPosition().z;
    constants.halfHeight = graphic.GetDimension().z;
    constants.textureWeight = graphic.m_TextureWeight;
    constants.cameraDistance = graphic.m_CameraDistance;
    constants.cullDistance = graphic.GetCullDistance();
    graphics.SetFrameShaderConstants(master, &constants);
    graphics.UpdateObject(source.graphicObject, *source.gameObject, m_Camera);
    // The stage is set after the update, so nothing the update does to the graphic can replace it
    // before the picture is drawn.
    graphic.SetDecay(stage);
    // The camera must be placed before SetPictureState, which takes the light's direction from it.
    // A return at this point has no lights or constants to put back.
    if (!PlaceCamera(source, angle))
    {
        renderer->SetRenderTarget(nullptr);
        return false;
    }
    SetPictureState(graphic.GetRoot(), true);
    // This must stay the exact colour that CopyPictureKeyed treats as background.
    renderer->SetBackgroundColor(NiColor(1.0f, 0.0f, 1.0f));
    m_Camera->ClearViewport(kClearAll);
    const NiCamera& camera = *m_Camera;
    renderer->SetCameraData(camera.GetWorldLocation(), camera.GetWorldDirection(),
                            camera.GetWorldUpVector(), camera.GetWorldRightVector(),
                            camera.GetViewFrustum(), camera.GetViewPort(), false);
    if (graphic.GetKind() == GRAPHICDATA_SPT)
    {
        // Trees are drawn through their own geometry lists inside a frame opened here, other
        // graphics through the camera's Render, which is given the scene for that call only.
        graphics.GetFrameSiblings().SetPlantCamera(m_Camera);
        if (renderer->BeginFrame())
        {
            graphic.CullAllTreeGeometry(*m_Camera, false);
            renderer->EndFrame();
        }
    }
    else
    {
        m_Camera->SetScene(graphic.GetRoot());
        m_Camera->Render();
        m_Camera->SetScene(nullptr);
    }
    m_Camera->FinishFrame();
    renderer->SetRenderTarget(nullptr);
    // Puts back what the call above replaced. There is no return between the two, and one added
    // there would leave the world in the picture's light.
    SetPictureState(graphic.GetRoot(), false);
    return true;
}

// Calls come in pairs, first on and then off with the same root. Switching on saves the light
// constants in m_SavedLight, and switching off writes them back and empties the list. A root may
// be null, in which case only the constants change.
void SpriteRepository::SetPictureState(NiNode* root, bool on)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    if (!on)
    {
        if (root)
        {
            // The node changes from the picture light back to the world's lights, and
            // UpdateEffects then brings the change to the geometry below it.
            m_PictureLight->DetachAffectedNode(root);
            lights.AttachAffectedNode(root);
            root->UpdateEffects();
        }
        for (const auto& [name, bytes] : m_SavedLight)
            NiD3DShaderFactory::UpdateGlobalShaderConstant(name, uint32_t(bytes.size()),
                                                           bytes.data());
        m_SavedLight.clear();
        return;
    }
    // The camera looks horizontally, so for a view along x the sum is (1, 0, -0.6), which becomes
    // about (0.86, 0, -0.51) at unit length. The horizontal part is never 0, so the cross product
    // below has a length to divide by.
    NiPoint3 direction = m_Camera->GetWorldDirection() + NiPoint3(0.0f, 0.0f, -kPictureLightDrop);
    direction = direction / direction.Length();
    NiPoint3 side = direction.Cross(NiPoint3(0.0f, 0.0f, 1.0f));
    side = side / side.Length();
    Matrix33 rotation;
    // A directional light shines along its local x axis, so the direction is the first column. The
    // other two complete a right-angled frame.
    rotation.FromColumns(direction, side.Cross(direction), side);
    m_PictureLight->SetRotate(rotation);
    m_PictureLight->Update(0.0f, false);
    if (root)
    {
        lights.DetachAffectedNode(root);
        m_PictureLight->AttachAffectedNode(root);
        root->UpdateEffects();
    }
    // The shaders (trees in hardware wind, models) take the same light.
    m_SavedLight.clear();
    for (const char* name : kLightConstants)
    {
        // The bytes are copied because the updates below overwrite the factory's values. A
        // constant that the factory does not know is not saved.
        uint32_t size = 0;
        const void* data = nullptr;
        if (NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data) && data)
        {
            const auto* bytes = static_cast<const uint8_t*>(data);
            m_SavedLight.emplace_back(name, std::vector<uint8_t>(bytes, bytes + size));
        }
    }
    const float towards[4] = {direction.x, direction.y, direction.z, 1.0f};
    const float ambient[4] = {kPictureAmbient, kPictureAmbient, kPictureAmbient, 1.0f};
    const float diffuse[4] = {kPictureDiffuse, kPictureDiffuse, kPictureDiffuse, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The order matches the groups of four in kLightConstants: direction, ambient, diffuse,
    // specular. Entry 5 is "LightAmbient" and takes values[1]. Directions are written as three
    // floats, 12 bytes, and colours as four, 16 bytes.
    const float* values[] = {towards, ambient, diffuse, none};
    for (size_t i = 0; i < std::size(kLightConstants); ++i)
        NiD3DShaderFactory::UpdateGlobalShaderConstant(kLightConstants[i],
                                                       i % 4 == 0 ? 12u : 16u, values[i % 4]);
}

// Places the camera at twice the object's size and fits the frustum to that size without a margin,
// so the picture's width and height equal the longest side. Expects the source to have its
// graphic.
bool SpriteRepository::PlaceCamera(SpriteSource& source, float angle)
{
    const GraphicObject& graphic = *source.graphicObject;
    const float size = source.objectSize;
    // Written as a negation so that a size that is not a number is refused as well.
    if (!(size > 0.0f) || !std::isfinite(size))
        return false;
    const NiPoint3& p = graphic.GetPosition();
    float heading = kSpritePi + graphic.GetRotation().z;
    // Trees are taken from the main camera's direction at the time of building, or along x without
    // such a camera. Other graphics start from their own rotation, and the angle of the variation
    // is added to either.
    if (graphic.GetKind() == GRAPHICDATA_SPT)
    {
        NiCamera* master = CAMERASYSTEM().GetMasterCamera();
        const NiPoint3 view = master ? master->GetWorldDirection() : NiPoint3(1.0f, 0.0f, 0.0f);
        heading = HeadingAngleFromDirection(view.y, view.x);
    }
    Matrix33 turn;
    turn.MakeZRotation(heading + angle);
    const NiPoint3 w = turn.MultiplyVector(NiPoint3(2.0f * size, 0.0f, 0.0f));
    // The turn is about z, so w.z is 0 and the view is horizontal at half the size. For size 8 the
    // camera stands 16 away and 4 above the object's position.
    m_Camera->SetTranslate(NiPoint3(p.x - w.x, p.y - w.y, p.z - w.z + size * 0.5f));
    const NiPoint3 direction = w / w.Length();
    const NiPoint3 up(0.0f, 0.0f, 1.0f);
    Matrix33 rotation;
    rotation.FromColumns(direction, up, direction.Cross(up));
    m_Camera->SetRotate(rotation);
    m_Camera->Update(0.0f, true);
    ViewFrustum frustum = m_Camera->GetViewFrustum();
    // The size cancels out and half is always 0.25. At distance 16 that reaches 4 units each way,
    // which makes a view of 8 x 8 for an object of size 8.
    const float half = size / (2.0f * size) * 0.5f;
    frustum.m_fLeft = -half;
    frustum.m_fRight = half;
    frustum.m_fTop = half;
    frustum.m_fBottom = -half;
    m_Camera->AssignFrustum(frustum);
    return true;
}

// ---- the cache --------------------------------------------------------------------------------

bool SpriteRepository::BeginElement(const std::string& name)
{
    // The same call finds a child while reading and adds one while writing. If it fails, position
    // and stack are unchanged, so the caller must skip the matching EndElement; the loops do that
    // with continue.
    XmlNode* element = m_Reading ? m_Document->FindChild(name, m_Current)
                                 : m_Document->AddChild(name, m_Current);
    if (!element)
        return false;
    m_Stack.push_back(m_Current);
    m_Current = element;
    return true;
}

void SpriteRepository::EndElement()
{
    // One call too many returns to the top of the document, which is a null m_Current, instead of
    // reading from an empty stack.
    if (m_Stack.empty())
    {
        m_Current = nullptr;
        return;
    }
    m_Current = m_Stack.back();
    m_Stack.pop_back();
}

// Values go below the element opened last. The version and the file time are written before any is
// open, so m_Current is null for them.
template <class T>
bool SpriteRepository::WriteValue(const char* name, const T& value)
{
    return m_Document->AddValue(name, value, m_Current) != nullptr;
}

template <class T>
bool SpriteRepository::ReadValue(const char* name, T& value)
{
    return m_Document->ReadValue(name, value, m_Current) != nullptr;
}

void SpriteRepository::SaveCache(int64_t newestFileTime)
{
    // Without sprites nothing is written, and a cache file from before stays as it is.
    if (m_Sprites.empty())
        return;
    m_Document->ClearFileBuffer();
    m_Reading = false;
    m_Current = nullptr;
    m_Stack.clear();
    // Every way out goes through this, so no document content or half-open element is left for the
    // next use. The file is written only at the very end, so a value that cannot be added means
    // that no file is written.
    const auto finish = [this] {
        m_Document->ClearFileBuffer();
        m_Current = nullptr;
        m_Stack.clear();
    };
    if (!WriteValue("version", XmlInt(kCacheVersion)) ||
        !WriteValue("newestfiletime", newestFileTime))
        return finish();
    if (BeginElement("spriteinfos"))
    {
        if (!WriteValue("numinfos", XmlUInt(uint32_t(m_Sprites.size()))))
            return finish();
        // The elements are named by their running number, and LoadCache looks them up by the same
        // numbers.
        for (size_t i = 0; i < m_Sprites.size(); ++i)
        {
            if (!BeginElement(std::to_string(i)))
                continue;
            const SpriteInfo& info = m_Sprites[i];
            const bool written =
                WriteValue("name", info.name) && WriteValue("folder", info.folder) &&
                WriteValue("setidx", info.setIndex) && WriteValue("texidx", info.textureIndex) &&
                WriteValue("objinfoidx", info.blockPosition) && WriteValue("offx", info.offsetX) &&
                WriteValue("offy", info.offsetY) && WriteValue("size", XmlUInt(info.cellSize)) &&
                WriteValue("objsize", info.objectSize);
            if (!written)
                return finish();
            EndElement();
        }
        EndElement();
    }
    if (m_Sets.empty())
        return finish();
    if (BeginElement("texsets"))
    {
        if (!WriteValue("numsets", XmlUInt(uint32_t(m_Sets.size()))))
            return finish();
        for (size_t j = 0; j < m_Sets.size(); ++j)
        {
            if (!BeginElement(std::to_string(j)))
                continue;
            const SpriteTextureSet& set = *m_Sets[j];
            // Atlas size and queued sources are not stored, as the lookups need only these values
            // and the pages themselves.
            const bool written =
                WriteValue("type", XmlInt(set.type)) &&
                WriteValue("shaderidx", XmlUInt(set.shaderIndex)) &&
                WriteValue("spritesize", XmlUInt(set.spriteSize)) &&
                WriteValue("numstages", set.stages) &&
                WriteValue("numvariations", set.variations) &&
                WriteValue("numtex", XmlUInt(uint32_t(set.textureNames.size())));
            if (!written)
                return finish();
            for (size_t k = 0; k < set.textureNames.size(); ++k)
            {
                if (!BeginElement(std::to_string(k)))
                    continue;
                if (!WriteValue("texname", set.textureNames[k]))
                    return finish();
                EndElement();
            }
            EndElement();
        }
        EndElement();
    }
    m_Document->SetCompression(m_Compressed);
    m_Document->SaveXMLFile(platform::Cp1252ToUtf16(kCacheFile));
    finish();
}

bool SpriteRepository::TryLoadCache(int64_t newestFileTime)
{
    // LoadCache may return at any depth, so the document, the position and the stack are reset
    // here for both outcomes.
    const bool loaded = LoadCache(newestFileTime);
    m_Document->ClearFileBuffer();
    m_Current = nullptr;
    m_Stack.clear();
    if (loaded)
        return true;
    // A failed load takes everything with it, including sets and sprites from before the call. The
    // stored set indices count from 0, so a load expects a repository without sets.
    m_Sets.clear();
    m_Sprites.clear();
    return false;
}

bool SpriteRepository::LoadCache(int64_t newestFileTime)
{
    m_Document->ClearFileBuffer();
    m_Current = nullptr;
    m_Stack.clear();
    if (!platform::FileExists(kCacheFile) ||
        !m_Document->LoadXMLFile(platform::Cp1252ToUtf16(kCacheFile)))
        return false;
    m_Reading = true;
    XmlInt version;
    int64_t stored = 0;
    // The cache is out of date as soon as a source file is newer than the stored time. With 100
    // stored, 100 still loads and 101 does not. Any version above 0 is accepted.
    if (!ReadValue("version", version) || version.value <= 0 ||
        !ReadValue("newestfiletime", stored) || newestFileTime > stored)
        return false;

    // Only the records read from here on are checked against the pages at the end.
    const size_t firstSprite = m_Sprites.size();
    if (BeginElement("spriteinfos"))
    {
        XmlUInt count;
        if (!ReadValue("numinfos", count))
            return false;
        // Only elements that exist are visited: a count beyond them costs nothing.
        const size_t present = m_Current->GetEntries().size();
        for (uint32_t i = 0; i < count.value && i <= present; ++i)
        {
            if (!BeginElement(std::to_string(i)))
                continue;
            SpriteInfo info;
            XmlUInt size;
            const bool read =
                ReadValue("name", info.name) && ReadValue("folder", info.folder) &&
                ReadValue("setidx", info.setIndex) && ReadValue("texidx", info.textureIndex) &&
                ReadValue("objinfoidx", info.blockPosition) && ReadValue("offx", info.offsetX) &&
                ReadValue("offy", info.offsetY) && ReadValue("size", size) &&
                ReadValue("objsize", info.objectSize);
            // The limit keeps each sprite within reach of a 16-bit index. The early return leaves
            // elements open, which TryLoadCache cleans up.
            if (!read || m_Sprites.size() >= 0xFFFF)
                return false;
            info.cellSize = size.value;
            m_Sprites.push_back(std::move(info));
            EndElement();
        }
        EndElement();
    }
    if (!BeginElement("texsets"))
        return true;
    XmlUInt sets;
    if (!ReadValue("numsets", sets))
        return false;
    platform::IDirect3DDevice9* device = SpriteDevice();
    const size_t presentSets = m_Current->GetEntries().size();
    for (uint32_t j = 0; j < sets.value && j <= presentSets; ++j)
    {
        if (!BeginElement(std::to_string(j)))
            continue;
        auto set = std::make_unique<SpriteTextureSet>();
        XmlInt type;
        XmlUInt shader, spriteSize, textureCount;
        if (!ReadValue("type", type) || !ReadValue("shaderidx", shader) ||
            !ReadValue("spritesize", spriteSize) || !ReadValue("numstages", set->stages) ||
            !ReadValue("numvariations", set->variations))
            return false;
        set->type = type.value;
        set->shaderIndex = shader.value;
        set->spriteSize = spriteSize.value;
        if (m_Sets.size() >= kInvalidSet)
            return false;
        // The set joins m_Sets before its pages are loaded. The reference points to the set
        // itself, which stays in place behind its unique_ptr.
        SpriteTextureSet& added = *m_Sets.emplace_back(std::move(set));
        if (!ReadValue("numtex", textureCount))
            return false;
        const size_t presentTextures = m_Current->GetEntries().size();
        for (uint32_t k = 0; k < textureCount.value && k <= presentTextures; ++k)
        {
            if (!BeginElement(std::to_string(k)))
                continue;
            std::string name;
            // Without a device no page can be loaded, so the load fails as soon as a set names a
            // texture.
            if (!ReadValue("texname", name) || !device)
                return false;
            platform::IDirect3DTexture9* page = nullptr;
            // The size is taken from the file without rounding to a power of two. A page of three
            // blocks of 256 is 768 wide, and a rounded width would no longer match the offsets
            // that GetSpriteTexCoords divides by it.
            if (platform::FAILED(platform::D3DXCreateTextureFromFileEx(
                    device, platform::ResolvePath(name).c_str(), platform::D3DX_DEFAULT_NONPOW2,
                    platform::D3DX_DEFAULT_NONPOW2, platform::D3DX_DEFAULT, 0,
                    platform::D3DFMT_UNKNOWN, platform::D3DPOOL_MANAGED, platform::D3DX_DEFAULT,
                    platform::D3DX_DEFAULT, 0, nullptr, nullptr, &page)) ||
                !page)
                return false;
            NiPointer<NiTexture> texture = WrapD3DTexture(page);
            if (!texture)
                return false;
            // Both lists grow together, as in BuildPages, so a loaded set can be saved again with
            // the same page names.
            added.textures.push_back(texture);
            added.textureNames.push_back(name);
            EndElement();
        }
        EndElement();
    }
    EndElement();

    // Every sprite must point at a page that was loaded: anything else is a damaged cache.
    for (size_t i = firstSprite; i < m_Sprites.size(); ++i)
    {
        const SpriteInfo& info = m_Sprites[i];
        NiTexture* page = GetTexture(info.setIndex, info.textureIndex);
        // The whole block must lie on the page: offset 768 with 4 cells of 64 ends at 1024 and
        // fits a page of that width. The sums use 64 bits so that a huge cell size cannot wrap
        // around, and the test for page comes first because it also proves that setIndex is valid.
        if (!page || info.cellSize == 0 ||
            uint64_t(info.offsetX) + info.cellSize * uint64_t(m_Sets[info.setIndex]->variations) >
                page->GetWidth() ||
            uint64_t(info.offsetY) + info.cellSize * uint64_t(m_Sets[info.setIndex]->stages) >
                page->GetHeight())
            return false;
    }
    return true;
}
