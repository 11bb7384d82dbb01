#pragma once
// The radar map: the small map of the whole world in the front end. The map canvas holds one
// texel per world cell (the world fills its top-left grid size x grid size texels, grid row 0
// on its bottom line): the ground's colour shaded by the master light and brightened by the
// ground cover, water, plants, other obstacles and actors. The view canvas (128 x 128) shows
// the master camera's view outline and rings around the focused object. Both are drawn by tick
// handlers: "CRadarMapImpl::UpdateTexture" paints a tenth of the rows (at least one) every
// third tick and uploads after the last one, "CRadarMapImpl::UpdateFovTexture" redraws the
// view every tick. The front end shows both textures and turns clicks into camera jumps.
// Main thread only.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>

class NiPoint3;
class PixelCanvas;
struct EventData;

class CRadarMapImpl
{
public:
    static constexpr uint32_t kViewSize = 128;

    CRadarMapImpl();
    // Terminate.
    virtual ~CRadarMapImpl();
    CRadarMapImpl(const CRadarMapImpl&) = delete;
    CRadarMapImpl& operator=(const CRadarMapImpl&) = delete;

    // Terminates, sizes the map to the current world, creates both canvases, hands the map
    // texture to the front end and registers both tick handlers; false when a canvas cannot be
    // created.
    bool Initialize();
    // Unregisters the handlers and takes both textures back from the front end (when
    // initialised), frees the canvases and the pixel sets and clears every size and both flags.
    void Terminate();

    // Tick handlers; both answer false so that other handlers see the tick.
    bool UpdateTexture(const EventData& event);
    bool UpdateFovTexture(const EventData& event);

    // (u, v) inside the radar picture, 0 at its left and top edges: moves the master camera
    // over that point of the map. Nothing unless both are in [0, 1).
    void JumpToRadarPoint(float u, float v);
    // The inverse of JumpToRadarPoint's mapping; always true.
    bool WorldToRadar(float x, float y, float& u, float& v) const;
    // Where the ray through the screen pixel meets the plane one cell below the master
    // camera (or the default world height, when lower); looking upwards the point lies at the
    // frustum's depth along the ray. False without a master camera or its ray.
    bool GroundPointOfPixel(uint32_t x, uint32_t y, NiPoint3& point) const;

    bool IsInitialized() const { return m_Initialized; }
    bool IsEnabled() const { return m_Enabled; }
    // The options' switch: off stops the painting at once; on paints again while the map is
    // initialised (an initialisation later follows the switch).
    void SetEnabled(bool on);
    // The developer's detail switch, apart from the options' one: while off the map is not
    // painted.
    void SetRedrawEnabled(bool on) { m_RedrawEnabled = on; }
    bool IsRedrawEnabled() const { return m_RedrawEnabled; }
    uint32_t GetTextureSize() const { return m_TextureSize; }
    uint32_t GetGridSize() const { return m_GridSize; }
    uint32_t GetNextRow() const { return m_NextRow; }
    float GetTextureScale() const { return m_TextureScale; }
    // Null before Initialize and after Terminate.
    PixelCanvas* GetMapCanvas() const { return m_MapCanvas.get(); }
    PixelCanvas* GetViewCanvas() const { return m_ViewCanvas.get(); }
    // The pixels of the current pass, in ascending order.
    size_t GetPlantPixelCount() const;
    size_t GetObstaclePixelCount() const;
    size_t GetActorPixelCount() const;
    bool HasActorPixel(uint32_t index) const;

private:
    struct PixelSets;

    void PaintCell(uint32_t row, uint32_t column, const NiPoint3& light);
    void Release(bool withdrawTextures);

    std::unique_ptr<PixelSets> m_Pixels;
    std::unique_ptr<PixelCanvas> m_MapCanvas;
    std::unique_ptr<PixelCanvas> m_ViewCanvas;
    uint32_t m_TextureSize = 0;
    uint32_t m_GridSize = 0;
    uint32_t m_NextRow = 0;
    float m_TextureScale = 0.0f;
    bool m_Initialized = false;
    bool m_Enabled = false;
    bool m_SwitchedOn = true;
    bool m_RedrawEnabled = true;
};

// The radar colour of a ground type, each channel 0 to 1; black for types outside the table.
void GetGroundTypeColour(uint32_t type, float& r, float& g, float& b);

TAMBER_DECLARE_SYSTEM(RADARMAP, CRadarMapImpl)
