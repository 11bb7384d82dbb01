#include "game/graphics/CBillboardSystem.h"

#include "game/graphics/SpriteRepository.h"

#include <algorithm>
#include <cstdint>
#include <utility>

CBillboardSystem::CBillboardSystem(SpriteRepository* repository) : m_Repository(repository) {}

void CBillboardSystem::BeginFrame()
{
    m_Sprites.clear();
    m_QueuedObjects.clear();
}

void CBillboardSystem::EndFrame(NiCamera*)
{
    ++m_Frames;
}

void CBillboardSystem::Draw(NiCamera*, int32_t setType)
{
    if (setType == 0 || setType == 1)
        ++m_Draws[setType];
}

int32_t CBillboardSystem::GetDrawCount(int32_t setType) const
{
    return setType == 0 || setType == 1 ? m_Draws[setType] : 0;
}

bool CBillboardSystem::RegisterObject(uint32_t id, const std::string& name,
                                      const std::string& folder)
{
    const uint16_t sprite = m_Repository ? m_Repository->FindSprite(name, folder, true) : 0;
    if (sprite == 0)
        return false;
    m_Objects[id] = sprite;
    return true;
}

void CBillboardSystem::Remove(uint32_t id)
{
    m_Objects.erase(id);
}

void CBillboardSystem::Clear()
{
    m_Objects.clear();
    BeginFrame();
}

void CBillboardSystem::QueueObject(uint32_t id, const NiPoint3& position,
                                   const NiPoint3& cameraPosition, int32_t step,
                                   const NiColor& color, float alpha)
{
    if (IsRegistered(id))
        m_QueuedObjects.push_back({id, position, cameraPosition, step, color, alpha});
}

void CBillboardSystem::QueueSprite(uint16_t sprite, const NiPoint3& position, float width,
                                   float height, const NiPoint3& cameraPosition,
                                   const NiColor& color, float alpha, bool last)
{
    m_Sprites.push_back({sprite, position, width, height, cameraPosition, color, alpha, last});
}

uint32_t CBillboardSystem::EstimateMemory() const
{
    // A map entry: the key and value pair and the node's link and hash.
    constexpr size_t kObjectEntry = sizeof(std::pair<const uint32_t, uint16_t>) + 2 * sizeof(void*);
    const size_t bytes = sizeof(*this) + m_Objects.size() * kObjectEntry +
                         m_Objects.bucket_count() * sizeof(void*) +
                         m_Sprites.capacity() * sizeof(QueuedSprite) +
                         m_QueuedObjects.capacity() * sizeof(QueuedObject);
    return static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
}

uint16_t CBillboardSystem::FindSprite(const std::string& name, const std::string& folder) const
{
    return m_Repository ? m_Repository->FindSprite(name, folder, false) : 0;
}
