#pragma once
// The billboard system: camera-facing sprites of the sprite repository's sets. Objects with a
// sprite of their own are registered by id and can be drawn as their billboard; icons and tags
// are queued as free sprites. Each frame queues anew between BeginFrame and EndFrame; Draw
// shows the queued sprites of the sets of one type.
// TODO: the sprite textures are not packed yet (see SpriteRepository), so Draw shows nothing:
// the queues are kept for the frame and counted per type.
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class NiCamera;
class NiShader;
class SpriteRepository;

class CBillboardSystem
{
public:
    struct QueuedSprite
    {
        uint16_t sprite = 0;
        NiPoint3 position;
        float width = 0.0f;
        float height = 0.0f;
        NiPoint3 cameraPosition;
        NiColor color;
        float alpha = 0.0f;
        bool last = false;
    };
    struct QueuedObject
    {
        uint32_t id = 0;
        NiPoint3 position;
        NiPoint3 cameraPosition;
        int32_t step = 0;
        NiColor color;
        float alpha = 0.0f;
    };

    // The repository is not owned and must outlive the system.
    explicit CBillboardSystem(SpriteRepository* repository);
    CBillboardSystem(const CBillboardSystem&) = delete;
    CBillboardSystem& operator=(const CBillboardSystem&) = delete;

    void SetPickShader(NiShader* shader) { m_PickShader = shader; }
    NiShader* GetPickShader() const { return m_PickShader; }

    // Empties the queues.
    void BeginFrame();
    void EndFrame(NiCamera* camera);
    // Draws the queued sprites and objects of the sets of the type.
    void Draw(NiCamera* camera, int32_t setType);

    // Whether the object (item, folder) has a sprite; the id is then registered for it.
    bool RegisterObject(uint32_t id, const std::string& name, const std::string& folder);
    void Remove(uint32_t id);
    bool IsRegistered(uint32_t id) const { return m_Objects.count(id) != 0; }
    void Clear();

    // An object drawn as its billboard; nothing for an id that is not registered.
    void QueueObject(uint32_t id, const NiPoint3& position, const NiPoint3& cameraPosition,
                     int32_t step, const NiColor& color, float alpha);
    // A free sprite; a last one is drawn after the others of its type.
    void QueueSprite(uint16_t sprite, const NiPoint3& position, float width, float height,
                     const NiPoint3& cameraPosition, const NiColor& color, float alpha,
                     bool last);
    // The index of the image sprite (name, folder); 0 when the repository has none.
    uint16_t FindSprite(const std::string& name, const std::string& folder) const;

    const std::vector<QueuedSprite>& GetQueuedSprites() const { return m_Sprites; }
    const std::vector<QueuedObject>& GetQueuedObjects() const { return m_QueuedObjects; }
    int32_t GetFrameCount() const { return m_Frames; }
    // Bytes held: the system, its object billboards and the frame's queues.
    uint32_t EstimateMemory() const;
    // The draws asked for, per set type (0 and 1).
    int32_t GetDrawCount(int32_t setType) const;

private:
    SpriteRepository* m_Repository = nullptr;
    NiShader* m_PickShader = nullptr;
    std::unordered_map<uint32_t, uint16_t> m_Objects;
    std::vector<QueuedSprite> m_Sprites;
    std::vector<QueuedObject> m_QueuedObjects;
    int32_t m_Frames = 0;
    int32_t m_Draws[2] = {0, 0};
};
