#include "game/graphics/SpriteRepository.h"

#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/GraphicDataImpl.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace
{
bool PowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

bool SameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

bool SpriteRepository::LoadCache(int64_t)
{
    return false;
}

void SpriteRepository::SaveCache(int64_t)
{
    ++m_CacheSaves;
}

int32_t SpriteRepository::CreateSet(int32_t type, int32_t format, int32_t alphaLevels, bool,
                                    uint32_t cellSize, uint32_t width, uint32_t height, bool,
                                    bool)
{
    if (!PowerOfTwo(cellSize) || !PowerOfTwo(width) || !PowerOfTwo(height))
        return 0;
    Set set;
    set.type = type;
    set.format = format;
    set.alphaLevels = alphaLevels;
    set.cellSize = cellSize;
    set.width = width;
    set.height = height;
    m_Sets.push_back(std::move(set));
    return static_cast<int32_t>(m_Sets.size());
}

SpriteRepository::Set* SpriteRepository::Writable(int32_t set)
{
    if (set < 1 || set > static_cast<int32_t>(m_Sets.size()))
        return nullptr;
    return &m_Sets[static_cast<size_t>(set - 1)];
}

uint32_t SpriteRepository::EstimateMemory() const
{
    size_t bytes = sizeof(*this) + m_Sets.capacity() * sizeof(Set);
    for (const Set& set : m_Sets)
    {
        bytes += set.sprites.capacity() * sizeof(Sprite);
        for (const Sprite& sprite : set.sprites)
            bytes += sprite.name.capacity() + sprite.folder.capacity();
    }
    return static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
}

const SpriteRepository::Set* SpriteRepository::GetSet(int32_t set) const
{
    return const_cast<SpriteRepository*>(this)->Writable(set);
}

bool SpriteRepository::AddFolder(int32_t set, const std::string& folder)
{
    Set* target = Writable(set);
    if (!target)
        return false;
    const size_t before = target->sprites.size();
    if (target->type == 1)
    {
        const ObjectDefinitionStore& store = DATA();
        const uint32_t count = store.CountObjectFiles(folder);
        for (uint32_t i = 0; i < count; ++i)
            target->sprites.push_back({store.GetObjectFileName(i, folder), folder, true});
    }
    else
    {
        const GraphicDataImpl& table = GRAPHICDATA();
        const std::string group = Lower(folder);
        const uint32_t count = table.GetGroupSize(group);
        for (uint32_t i = 0; i < count; ++i)
            target->sprites.push_back({table.GetEntryName(group, i), folder, false});
    }
    return target->sprites.size() > before;
}

void SpriteRepository::AddSprite(int32_t set, const std::string& name, const std::string& folder)
{
    if (Set* target = Writable(set))
        target->sprites.push_back({name, folder, false});
}

void SpriteRepository::AddObjectSprite(int32_t set, const std::string& item,
                                       const std::string& folder)
{
    if (Set* target = Writable(set))
        target->sprites.push_back({item, folder, true});
}

void SpriteRepository::FinishSet(int32_t set)
{
    if (Set* target = Writable(set))
        target->finished = true;
}

uint16_t SpriteRepository::FindSprite(const std::string& name, const std::string& folder,
                                      bool objects) const
{
    uint32_t index = 0;
    for (const Set& set : m_Sets)
        for (const Sprite& sprite : set.sprites)
        {
            ++index;
            if (index > 0xFFFFu)
                return 0;
            if (sprite.object == objects && SameName(sprite.name, name) &&
                SameName(sprite.folder, folder))
                return static_cast<uint16_t>(index);
        }
    return 0;
}

int32_t SpriteRepository::SetOfSprite(uint16_t sprite) const
{
    uint32_t first = 1;
    for (size_t i = 0; i < m_Sets.size(); ++i)
    {
        const uint32_t end = first + static_cast<uint32_t>(m_Sets[i].sprites.size());
        if (sprite >= first && sprite < end)
            return static_cast<int32_t>(i + 1);
        first = end;
    }
    return 0;
}
