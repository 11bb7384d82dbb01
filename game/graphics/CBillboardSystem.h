#pragma once
// Sprites of the sprite repository drawn as flat quads in the scene. Object billboards stand in
// for objects far from the camera (registered by object id); free sprites (icons, light rays,
// the objective texture layer) are drawn at any place, turned towards the camera about the
// vertical axis or leaning with the sun. All quads on one atlas page go into one dynamic shape
// (a batch) per frame: one draw per page. Each frame: ResetBatches, the draws, UpdateBounds,
// then Render from the render pass and RenderPick while picking.
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiTMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NiCamera;
class NiShader;
class NiTexturingProperty;
class NiTriShape;
class SpriteRepository;

class CBillboardSystem
{
public:
    static constexpr uint16_t kMaxQuads = 2048;
    static constexpr uint16_t kVertices = 4 * kMaxQuads;
    static constexpr uint32_t kObjectBuckets = 4001;
    static constexpr uint32_t kSpriteBuckets = 37;
    static constexpr float kBoundRadius = 100000.0f;

    struct TObjBillboard
    {
        uint16_t spriteIndex = 0;
        uint16_t slot = 0; // first vertex of the quad written last for the entry
        int32_t setIndex = 0;
        int32_t textureIndex = 0;
        float size = 0.0f; // object billboards: the sprite's object size; free sprites 0
    };

    struct BillboardBatch
    {
        uint16_t setIndex = 0;
        uint16_t textureIndex = 0;
        NiPointer<NiTriShape> shape;
        uint16_t quadCount = 0;
    };

    // The repository is not owned and must outlive the system.
    explicit CBillboardSystem(SpriteRepository* repository);
    ~CBillboardSystem();
    CBillboardSystem(const CBillboardSystem&) = delete;
    CBillboardSystem& operator=(const CBillboardSystem&) = delete;

    // One batch per page of every set, and the pick shape (with the pick shader when given).
    bool CreateBatches(NiShader* pickShader);

    bool AddObjectBillboard(uint32_t id, const std::string& name, const std::string& folder);
    // The sprite's index (registered once); 0 when the repository has no such sprite.
    uint16_t AddSprite(const std::string& name, const std::string& folder);
    bool RemoveObjectBillboard(uint32_t id);
    void RemoveAllObjectBillboards();
    bool HasObjectBillboard(uint32_t id) const;

    void ResetBatches();
    void DrawObjectBillboard(uint32_t id, const NiPoint3& position, const NiPoint3& camera,
                             uint32_t stage, float r, float g, float b, float a);
    void DrawSprite(uint16_t sprite, const NiPoint3& position, float width, float height,
                    const NiPoint3& camera, float r, float g, float b, float a, bool sunLeaning);
    void UpdateBounds(NiCamera* camera);
    // Draws the batches of the sets of the type (1 rendered sprites, 0 loaded graphics, -1 all).
    void Render(NiCamera* camera, int32_t setType);
    void RenderSet(uint16_t set, NiCamera* camera);
    void RenderPick(uint32_t id, NiCamera* camera);
    uint32_t EstimateMemory() const;

    // The batch of a page, null when there is none.
    const BillboardBatch* GetBatch(uint16_t set, uint16_t texture) const;
    NiTriShape* GetPickShape() const { return m_PickShape; }
    uint32_t GetObjectBillboardCount() const { return m_Objects.GetCount(); }

    // The sun's direction used by sun-leaning sprites; the light system's master light unless
    // set (tests and tools without the light system).
    void SetSunDirection(const NiPoint3& direction);

private:
    BillboardBatch* BatchOf(const TObjBillboard& entry);
    // Writes the quad's corners, colours and texture coordinates; false when the batch is full.
    bool AddQuad(TObjBillboard& entry, const NiPoint3 corners[4], float r, float g, float b,
                 float a, uint32_t stage);
    NiPoint3 SunDirection() const;

    SpriteRepository* m_Repository = nullptr;
    NiTPointerMap<uint32_t, TObjBillboard*> m_Objects;
    NiTPointerMap<uint16_t, TObjBillboard*> m_Sprites;
    std::vector<std::vector<std::unique_ptr<BillboardBatch>>> m_Batches;
    NiPointer<NiTriShape> m_PickShape;
    NiPointer<NiTexturingProperty> m_PickTexturing;
    bool m_SunSet = false;
    NiPoint3 m_Sun;
};
