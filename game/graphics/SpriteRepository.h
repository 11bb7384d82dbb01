#pragma once
// Every small flat picture the game draws as a camera-facing quad: pictures of objects rendered
// once from their models, object icons, light rays and the objective texture layer. Sprites
// are packed into atlas pages grouped in texture sets; a sprite is addressed by its index in
// the sprite list and found by name and folder (compared without letter case). Building the
// sets is slow, so the repository keeps a cache: "settings\sprites.def" (a typed XML document,
// compressed unless switched off) beside the pages as DDS files, used as long as no source is
// newer than the time stored in it.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiTexture.h"

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GameObject;
class GraphicObject;
class NiCamera;
class NiDirectionalLight;
class NiNode;
class NiRenderedTexture;
class NiTexture;
class XmlDocument;
class XmlNode;

// One sprite: its block of (variations x stages) cells on a page of a set.
struct SpriteInfo
{
    std::string name;
    std::string folder;
    uint16_t setIndex = 0;
    uint16_t textureIndex = 0;
    uint16_t blockPosition = 0; // the block's place in its row (0 = first)
    uint16_t offsetX = 0;       // the block's top-left corner on the page, in pixels
    uint16_t offsetY = 0;
    uint32_t cellSize = 0;      // edge of one picture in pixels
    float objectSize = 0.0f;    // world size of the pictured object; 0 for graphics
};

// One picture of a source: rendered into a target (kind 1) or a loaded texture (kind 0).
struct SpriteImage
{
    int32_t kind = 0;
    NiPointer<NiTexture> texture;
    NiPointer<NiRenderedTexture> target;
};

// A source of a set: a temporary object rendered from its model, or a loaded graphic.
class SpriteSource
{
public:
    SpriteSource();
    ~SpriteSource();
    SpriteSource(const SpriteSource&) = delete;
    SpriteSource& operator=(const SpriteSource&) = delete;

    // A temporary game object of the item and its graphic object; false (with the debug entry
    // "# in # not found" for a missing item) when either cannot be made.
    bool Create(const std::string& name, const std::string& folder);
    // Destroys the temporary object and its graphic object.
    void Release();

    std::shared_ptr<GameObject> gameObject;
    NiPointer<GraphicObject> graphicObject;
    float objectSize = 0.0f;
    std::string name;
    std::string folder;
    // pictures[variation][stage]
    std::vector<std::vector<std::unique_ptr<SpriteImage>>> pictures;
    uint16_t spriteIndex = 0;
};

class SpriteTextureSet
{
public:
    SpriteTextureSet();
    ~SpriteTextureSet();

    int32_t type = 3; // 1 rendered from models, 0 copied from loaded textures
    uint32_t shaderIndex = 0;
    uint32_t spriteSize = 0;
    uint16_t atlasWidth = 0;
    uint16_t atlasHeight = 0;
    uint8_t stages = 0;
    uint8_t variations = 0;
    uint16_t spriteCount = 0;
    bool savePages = true;
    std::vector<NiPointer<NiTexture>> textures;
    std::vector<std::string> textureNames; // the page files, in page order
    std::vector<std::unique_ptr<SpriteSource>> pending;

    // Blocks per row and rows per page; 0 when the atlas cannot hold one block.
    uint32_t BlocksPerRow() const;
    uint32_t RowsPerPage() const;
    // The pending sources split into pages of rows of sources (moved out of the pending list).
    std::vector<std::vector<std::vector<std::unique_ptr<SpriteSource>>>> LayOutPages();
    // Packs the pending sources into pages, one sprite info each appended to the list. A page
    // that cannot be made fails the whole set (so that the texture indices of later pages
    // never shift against the sprite infos); false then or without a device.
    bool BuildPages(uint16_t setIndex, std::vector<SpriteInfo>& sprites);
};

class SpriteRepository
{
public:
    static constexpr char kCacheFile[] = "settings\\sprites.def";
    static constexpr char kSettingsFolder[] = "settings";
    // The set index answered for sizes that are not powers of two.
    static constexpr uint16_t kInvalidSet = 0xFFFF;

    SpriteRepository();
    ~SpriteRepository();
    SpriteRepository(const SpriteRepository&) = delete;
    SpriteRepository& operator=(const SpriteRepository&) = delete;

    bool IsReady() const { return m_Ready; }

    // The cache when it is usable; otherwise the repository is emptied and false returned.
    bool TryLoadCache(int64_t newestFileTime);
    bool LoadCache(int64_t newestFileTime);
    void SaveCache(int64_t newestFileTime);
    // Compressed cache files unless switched off (default on).
    void SetCompression(bool compressed) { m_Compressed = compressed; }

    bool FindSprite(const std::string& name, const std::string& folder, uint16_t& index) const;
    float GetObjectSize(uint16_t sprite) const;
    NiTexture* GetTexture(uint16_t set, uint16_t texture) const;
    NiTexture* GetTextureForSprite(uint16_t sprite) const;
    uint32_t GetShaderIndex(uint16_t set) const;
    bool GetSpriteTexCoords(uint16_t sprite, uint32_t variation, uint32_t stage, float& umin,
                            float& vmin, float& umax, float& vmax) const;
    uint32_t EstimateMemory() const;
    void Clear();

    // A new set; kInvalidSet (and nothing added) unless the three sizes are powers of two.
    uint16_t AddTextureSet(int32_t type, uint32_t shaderIndex, uint8_t stages, uint8_t variations,
                           uint32_t spriteSize, uint16_t atlasWidth, uint16_t atlasHeight,
                           bool savePages);
    // Every object of the object folder (object sets) or graphic of the group (other sets);
    // true when the folder had an entry.
    bool AddFolder(uint16_t set, const std::string& folder);
    bool AddObject(uint16_t set, const std::string& name, const std::string& folder);
    bool AddGraphic(uint16_t set, const std::string& name, const std::string& group);
    bool BuildTextureSet(uint16_t set);

    uint16_t GetSetCount() const { return static_cast<uint16_t>(m_Sets.size()); }
    const SpriteTextureSet* GetSet(uint16_t set) const;
    const std::vector<SpriteInfo>& GetSprites() const { return m_Sprites; }
    NiCamera* GetCamera() const { return m_Camera; }

    // Sets and sprites given directly (tests and tools that build pages themselves).
    uint16_t AdoptTextureSet(std::unique_ptr<SpriteTextureSet> set);
    void AddSpriteInfo(const SpriteInfo& info) { m_Sprites.push_back(info); }

private:
    bool RenderPicture(SpriteSource& source, NiRenderedTexture* target, float angle, float stage);
    bool PlaceCamera(SpriteSource& source, float angle);
    void SetPictureState(NiNode* root, bool on);

    bool BeginElement(const std::string& name);
    void EndElement();
    template <class T>
    bool WriteValue(const char* name, const T& value);
    template <class T>
    bool ReadValue(const char* name, T& value);

    std::vector<std::unique_ptr<SpriteTextureSet>> m_Sets;
    std::vector<SpriteInfo> m_Sprites;
    NiPointer<NiCamera> m_Camera;
    // The pictures' own light: white, from behind the camera and above.
    NiPointer<NiDirectionalLight> m_PictureLight;
    // The world's light constants while a picture is drawn, given back afterwards.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> m_SavedLight;
    bool m_Ready = false;
    bool m_Compressed = true;
    std::unique_ptr<XmlDocument> m_Document;
    XmlNode* m_Current = nullptr;
    bool m_Reading = false;
    std::deque<XmlNode*> m_Stack;
};

// Copies a rendered picture (32-bit pixels) into the page at (x, y): a pixel whose blue, green
// and red are 255, 0, 255 becomes transparent dark green (0, 64, 0), every other one opaque.
// Used for pictures rendered against the magenta background.
void CopyPictureKeyed(const uint8_t* source, uint32_t sourcePitch, uint32_t width,
                      uint32_t height, uint8_t* page, uint32_t pagePitch, uint32_t x,
                      uint32_t y);
