#pragma once
// The focus system shows which game object the player has selected. It owns three visual
// elements: the focus arrow, a model that hovers above the focused object, bobbing and
// spinning; the focus marker, a textured decal laid over the terrain under the focused object
// (under the ground point below the mouse when nothing is focused); and the influence display.
//
// The influence display shades the highlight value (cell layer 3, the ground viewer's display
// mode 3) of every ground cell: 0.66 for the map, 0.33 for the areas of other objects of the
// focused object's name, 0 for the focused object's own square. Cells flagged locked or
// exterior are never changed. The same pass keeps the cells under all heat radiators and all
// cooling units, which the weather reads. A ring of area markers creeps along the border of the
// focused object's square, clipped to the map, while the tick handler
// "CFocusSystemImpl::UpdateInfluenceBorders" runs.
//
// The graphic system brings the system up and down, hands it every new terrain (AttachGround),
// updates it each frame and calls its three render hooks; selection and the build tools call
// SetFocus, SetFocusTexture, ResetFocus and the influence operations.
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "game/focus/AreaMarker.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CLayerGeometry;
class GameObject;
class GraphicObject;
class NiAVObject;
class NiCamera;
struct EventData;

class CFocusSystemImpl
{
public:
    using CellIndexSet = std::set<int32_t>;

    // The highlight values the influence display writes.
    static constexpr float kMapShade = 0.66f;
    static constexpr float kSameNameShade = 0.33f;
    static constexpr float kOwnShade = 0.0f;
    // Area markers are made with the ids kFirstMarkerId, kFirstMarkerId - 1, ...
    static constexpr uint32_t kFirstMarkerId = static_cast<uint32_t>(-10);
    // The smallest focus area and marker radius.
    static constexpr float kMinFocusSize = 75.0f;

    CFocusSystemImpl();
    virtual ~CFocusSystemImpl();
    CFocusSystemImpl(const CFocusSystemImpl&) = delete;
    CFocusSystemImpl& operator=(const CFocusSystemImpl&) = delete;

    // ---- life cycle -----------------------------------------------------------------------------
    // The arrow, then the "focus" settings, then the marker layer; false, with the failed step
    // in the error log, when the arrow cannot be made or the settings are incomplete (the
    // marker layer is then not made).
    bool Initialize();
    bool InitializeFocusArrow();
    // Reads "objectsperlength", "speedfactor" and "heightoffset" of the item "focus" in this
    // order; a missing key sets its field to 0 and ends the read with false.
    bool ReadIniData();
    // Releases the arrow, the marker layer and every area marker.
    void Terminate();
    // The terrain root after every rebuild: the arrow's and the marker's ground; empties the
    // three cell sets.
    void AttachGround(NiAVObject* node);

    // ---- focus ----------------------------------------------------------------------------------
    // Shows the arrow or not; a new focused object sizes the terraform area to its DIMENSION
    // width and depth, each at least 75.
    void SetFocus(const std::shared_ptr<GameObject>& object, bool showArrow);
    // Ambient and diffuse (r, g, b), no emission, alpha a on every material of the arrow.
    void SetArrowColor(float r, float g, float b, float a);
    // The marker's texture from the group "cursor"; the empty name shows no marker. Nothing
    // without the marker layer.
    void SetFocusTexture(const std::string& name);
    void ResetFocus();
    // Hovers the arrow 2.33 object heights plus 33 (1 + sin 5t) above the focused object and
    // turns it 2t about the vertical axis.
    void AnimateFocusArrow(float time);
    // The arrow's frame update; the marker under the focused object or the mouse.
    void UpdateFocus(float time, NiCamera* camera);
    void RenderAreaMarkers(NiCamera* camera);
    void RenderFocusMarker(NiCamera* camera);
    void RenderFocusArrow(NiCamera* camera);
    // Called after an object's influence radius changed, and with the mouse's ground point by
    // the developer tools; neither needs anything done.
    void NotifyInfluenceChanged(const std::shared_ptr<GameObject>&) {}
    void TrackGroundPoint(const NiPoint3&) {}

    // ---- influence display -------------------------------------------------------------------
    // Resets the shading for the object; with an influence area shades it and starts the
    // border; switches the ground viewer to the influence display.
    void ShowInfluenceArea(const std::shared_ptr<GameObject>& object);
    // Every changeable cell to 0.66 when the object has an influence area, else to 0.
    void ResetInfluenceDisplay(const std::shared_ptr<GameObject>& object);
    // Shades the areas of the object's kind and its own area (see the file comment); with
    // excludeSelf the object's own square does not enter the heat or cooling cells.
    void ShadeInfluenceArea(const std::shared_ptr<GameObject>& object, bool excludeSelf);
    void ShowInfluenceBorders();
    // Stops the border handler and moves the markers out of sight (they stay).
    void HideInfluenceBorders();
    bool UpdateInfluenceBorders(const EventData& event);
    // Places one marker per border point (BorderPoints), making or dropping markers to match.
    void PlaceAreaMarkers(float time, const NiPoint3& centre, const NiPoint3& halfExtent);
    // The points of the border walk at the time: the square centre +- halfExtent clipped to
    // the map, 5 to 16 points (one more when the offset is 0) evenly spaced along it, shifted
    // by time x speedFactor, each at the ground or water height plus heightOffset. No points
    // for a border of zero or negative length.
    void BorderPoints(float time, const NiPoint3& centre, const NiPoint3& halfExtent,
                      std::vector<NiPoint3>& points) const;
    // The heat radiators' cells (heat) or the cooling units' cells.
    const CellIndexSet& GetInfluenceCells(bool heat) const
    {
        return heat ? m_HeatCells : m_CoolingCells;
    }
    // Inserts the cell and, when asked, its valid grid neighbours.
    static void AddCellWithNeighbours(CellIndexSet& set, int32_t cell, bool withNeighbours);

    // ---- state ----------------------------------------------------------------------------------
    uint32_t GetFocusedObject() const { return m_FocusedId; }
    const std::string& GetFocusTexture() const { return m_FocusTexture; }
    bool IsArrowVisible() const { return m_ArrowVisible; }
    GraphicObject* GetArrow() const { return m_Arrow; }
    CLayerGeometry* GetMarkerLayer() const;
    // Set by a new marker texture, cleared when UpdateFocus has placed the marker; the marker
    // is not drawn while it is set.
    bool IsMarkerTextureChanged() const { return m_MarkerTextureChanged; }
    const CellIndexSet& GetShadedCells() const { return m_InfluenceCells; }
    const std::vector<AreaMarker>& GetAreaMarkers() const { return m_AreaMarkers; }
    float GetObjectsPerLength() const { return m_ObjectsPerLength; }
    float GetSpeedFactor() const { return m_SpeedFactor; }
    float GetHeightOffset() const { return m_HeightOffset; }

private:
    void DropMarker();
    void MoveMarker(AreaMarker& marker, const NiPoint3& point);

    NiPointer<GraphicObject> m_Arrow;
    uint32_t m_FocusedId = 0;
    NiPointer<CLayerGeometry> m_MarkerLayer;
    std::string m_FocusTexture;
    std::string m_TextureGroup = "cursor";
    CellIndexSet m_InfluenceCells;
    CellIndexSet m_HeatCells;
    CellIndexSet m_CoolingCells;
    std::vector<AreaMarker> m_AreaMarkers;
    float m_ObjectsPerLength = 0.001f;
    float m_SpeedFactor = 1000.0f;
    float m_HeightOffset = 100.0f;
    bool m_ArrowVisible = true;
    bool m_MarkerTextureChanged = false;
};

TAMBER_DECLARE_SYSTEM(FOCUSSYSTEM, CFocusSystemImpl)
