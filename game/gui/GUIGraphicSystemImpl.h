#pragma once
// The layer on which the game's own 2D content is drawn over the rendered 3D scene, through one
// screen-space camera (an orthographic camera measured in pixels with a scene root of its own).
// Three kinds of content are registered with it: screen polygons (vertices in screen fractions,
// y up), screen textures and scene objects under the screen-space root. Polygons and textures
// live in slot lists drawn from slot 0 upward, so a later slot is drawn over an earlier one; a
// removal empties its slot and the next Draw closes the gaps. On screen, textures lie over the
// screen-space scene, which lies over the polygons. Each list keeps an index of its slots
// (empty ones, used ones, and where each item sits), so that adding, removing and bringing to
// the front cost about log n instead of a walk over the list. Main thread only.
#include "engine/main/NiPointer.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiAVObject;
class NiScreenPolygon;
class NiScreenSpaceCamera;
class NiScreenTexture;

class GUIGraphicSystemImpl
{
public:
    GUIGraphicSystemImpl();
    virtual ~GUIGraphicSystemImpl();
    GUIGraphicSystemImpl(const GUIGraphicSystemImpl&) = delete;
    GUIGraphicSystemImpl& operator=(const GUIGraphicSystemImpl&) = delete;

    // Makes the screen-space camera (replacing any earlier one), links it to the renderer and
    // fits its frustum to the render target; true.
    bool Initialize();
    // Releases the camera and everything registered; true.
    bool Terminate();

    // Scene objects under the screen-space root (appended); null or no camera: nothing. True.
    bool AttachScreenObject(NiAVObject* object);
    bool DetachScreenObject(NiAVObject* object);

    // Into the first empty slot, else appended; flags the polygon's vertices as changed. True.
    bool AddScreenPolygon(NiScreenPolygon* polygon);
    // Empties the first slot holding the polygon; the slots behind keep their places. True.
    bool RemoveScreenPolygon(NiScreenPolygon* polygon);
    // Removes the polygon, then appends it after the last used slot, so that it is drawn last.
    void BringScreenPolygonToFront(NiScreenPolygon* polygon);
    bool AddScreenTexture(NiScreenTexture* texture);
    bool RemoveScreenTexture(NiScreenTexture* texture);
    void BringScreenTextureToFront(NiScreenTexture* texture);

    // Compacts both lists, then (with a renderer and a camera) draws the polygons, the
    // screen-space scene and the textures, in that order, inside the caller's frame.
    void Draw();

    // The application's frame and shut-down use these names.
    void Render() { Draw(); }
    void Release() { Terminate(); }

    NiScreenSpaceCamera* GetCamera() const;
    // The slot lists as they stand (empty slots are null).
    const std::vector<NiPointer<NiScreenPolygon>>& GetScreenPolygons() const { return m_Polygons; }
    const std::vector<NiPointer<NiScreenTexture>>& GetScreenTextures() const { return m_Textures; }
    // The first slot holding the polygon; false when none does.
    bool FindScreenPolygonSlot(const NiScreenPolygon* polygon, size_t& slot) const;
    // Counts every change of the polygon slots (filling, emptying, closing the gaps, clearing).
    uint64_t GetPolygonRevision() const { return m_PolygonRevision; }
    // A hash of everything Draw would put on the screen: each polygon's vertices, texture
    // coordinates, colours and properties (their textures with the revision of their pixels),
    // each screen texture's rectangles and texture, where the screen-space scene lies. Equal
    // hashes mean an unchanged GUI, except for what the hash cannot see, reported in live: a
    // texture without pixels of its own (a render target, drawn into by the device).
    uint64_t ContentHash(bool& live) const;
    // Where the items of one slot list sit.
    struct SlotIndex;

private:
    NiPointer<NiScreenSpaceCamera> m_spCamera;
    std::vector<NiPointer<NiScreenPolygon>> m_Polygons;
    std::vector<NiPointer<NiScreenTexture>> m_Textures;
    std::unique_ptr<SlotIndex> m_PolygonIndex;
    std::unique_ptr<SlotIndex> m_TextureIndex;
    uint64_t m_PolygonRevision = 0;
};

TAMBER_DECLARE_SYSTEM(GUIGRAPHICSYSTEM, GUIGraphicSystemImpl)
