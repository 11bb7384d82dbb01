#pragma once
// The sprite sets of the billboards: each set collects sprites (images of a resource folder,
// or whole objects seen from the side) that are later packed into one texture of cells. Sets
// are numbered from 1; a sprite's index counts over all sets from 1, 0 meaning none.
// TODO: the packing of the sprites into their textures, their rendering from the objects and
// the cache file are not built; LoadCache accepts no cache and SaveCache writes none.
#include <cstdint>
#include <string>
#include <vector>

class SpriteRepository
{
public:
    struct Sprite
    {
        std::string name;
        std::string folder;
        bool object = false; // an object drawn from the side, not an image
    };
    struct Set
    {
        int32_t type = 0; // 0 drawn in the late pass (icons, tags), 1 with the plants
        int32_t format = 0;
        int32_t alphaLevels = 1;
        uint32_t cellSize = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<Sprite> sprites;
        bool finished = false;
    };

    // Whether the cache holds the sets for the stamp; they are then loaded from it.
    bool LoadCache(int64_t stamp);
    void SaveCache(int64_t stamp);
    // A new set; 0 (no set) when the cell size, width or height is not a power of two.
    int32_t CreateSet(int32_t type, int32_t format, int32_t alphaLevels, bool mipmaps,
                      uint32_t cellSize, uint32_t width, uint32_t height, bool compress,
                      bool keepSource);
    // Type 1: every object item of the folder; type 0: every image of the resource folder.
    // False when nothing was added.
    bool AddFolder(int32_t set, const std::string& folder);
    void AddSprite(int32_t set, const std::string& name, const std::string& folder);
    void AddObjectSprite(int32_t set, const std::string& item, const std::string& folder);
    void FinishSet(int32_t set);

    // The set of the number, null for an unknown one.
    const Set* GetSet(int32_t set) const;
    int32_t GetSetCount() const { return static_cast<int32_t>(m_Sets.size()); }
    // The sprite's index over all sets, 0 when absent; object sprites only with objects.
    uint16_t FindSprite(const std::string& name, const std::string& folder, bool objects) const;
    // The set holding the sprite index; 0 for none.
    int32_t SetOfSprite(uint16_t sprite) const;
    int32_t GetCacheSaves() const { return m_CacheSaves; }
    // Bytes held: the repository, each set and each sprite record (their texts included).
    uint32_t EstimateMemory() const;

private:
    Set* Writable(int32_t set);

    std::vector<Set> m_Sets;
    int32_t m_CacheSaves = 0;
};
