#pragma once
// Casts a ray into a scene graph and reports what it hits: the objects whose world bounds the
// ray crosses, or the triangles of triangle geometry with the hit point, the ray parameter,
// and on request the texture coordinate, the normal and the vertex colour there.
//
// A user owns one picker, sets its plain fields once, sets a target and calls PickObjects with
// a world-space ray; the results stay valid until the next pick without append, ClearResults
// or the picker's destruction. The ground query of the game, for example, picks straight down
// from a height of 50000 with FIND_FIRST, SORT, TRIANGLE_INTERSECT and MODEL_COORDINATES.
#include "engine/main/NiAVObject.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiTArray.h"

#include <cstdint>

class NiNode;
class NiSwitchNode;
class PickTriangleSource;

// One hit; owned by the picker's result array.
class RayPickResult
{
public:
    RayPickResult() = default;
    RayPickResult(const RayPickResult&) = delete;
    RayPickResult& operator=(const RayPickResult&) = delete;

    // The geometry hit (or, for bound hits, the object whose bound was hit).
    NiAVObject* GetObject() const { return m_spObject; }
    // Always null here.
    NiAVObject* GetSecondObject() const { return m_spSecondObject; }
    // In the picker's result frame.
    const NiPoint3& GetIntersection() const { return m_kPoint; }
    // The ray parameter t of the hit: point = origin + t * direction in the world frame.
    float GetDistance() const { return m_fDistance; }
    uint16_t GetTriangleIndex() const { return m_usTriangle; }
    void GetVertexIndices(uint16_t& usI0, uint16_t& usI1, uint16_t& usI2) const
    {
        usI0 = m_ausVertex[0];
        usI1 = m_ausVertex[1];
        usI2 = m_ausVertex[2];
    }
    float GetTextureU() const { return m_afTexture[0]; }
    float GetTextureV() const { return m_afTexture[1]; }
    // Unit length in the result frame, or (0, 0, 0) when not asked for.
    const NiPoint3& GetNormal() const { return m_kNormal; }
    const NiColorA& GetColor() const { return m_kColor; }

    NiAVObjectPtr m_spObject;
    NiAVObjectPtr m_spSecondObject;
    NiPoint3 m_kPoint;
    float m_fDistance = 0.0f;
    uint16_t m_usTriangle = 0;
    uint16_t m_ausVertex[3] = {0, 0, 0};
    float m_afTexture[2] = {0.0f, 0.0f};
    NiPoint3 m_kNormal;
    // A bound hit keeps (0, 0, 0, 0); a triangle hit without colours has (1, 1, 1, 1).
    NiColorA m_kColor;
};

class RayPicker
{
public:
    enum PickType : uint32_t
    {
        FIND_ALL = 0,
        FIND_FIRST = 1
    };
    enum SortType : uint32_t
    {
        SORT = 0,
        NO_SORT = 1
    };
    enum IntersectType : uint32_t
    {
        BOUND_INTERSECT = 0,
        TRIANGLE_INTERSECT = 1
    };
    enum CoordinateType : uint32_t
    {
        MODEL_COORDINATES = 0,
        WORLD_COORDINATES = 1
    };

    RayPicker();
    ~RayPicker();
    RayPicker(const RayPicker&) = delete;
    RayPicker& operator=(const RayPicker&) = delete;

    // ---- settings (plain fields) ----------------------------------------------------------
    uint32_t m_ePickType = FIND_ALL;
    uint32_t m_eSortType = SORT;
    uint32_t m_eIntersectType = TRIANGLE_INTERSECT;
    uint32_t m_eCoordinateType = WORLD_COORDINATES;
    // Triangles seen from behind are not hit.
    bool m_bFrontOnly = true;
    // Objects whose app-culled flag is set are skipped with everything below them.
    bool m_bObserveAppCullFlag = false;
    bool m_bReturnTexture = false;
    bool m_bReturnNormal = false;
    // With m_bReturnNormal: the vertex normals interpolated instead of the face normal.
    bool m_bReturnSmoothNormal = false;
    bool m_bReturnColor = false;

    void SetTarget(NiAVObject* pkTarget) { m_spTarget = pkTarget; }
    NiAVObject* GetTarget() const { return m_spTarget; }

    // A ray in world space (the direction need not be unit length). Without bAppend the
    // results of the last pick are cleared first. True when at least one result exists
    // afterwards.
    bool PickObjects(const NiPoint3& kOrigin, const NiPoint3& kDirection, bool bAppend = false);

    // Deletes every result; the array keeps its capacity.
    void ClearResults();
    // Positions in use; the first result is at position 0.
    uint32_t GetSize() const { return m_kResults.GetSize(); }
    // Null for an empty position or one past the end.
    RayPickResult* GetResultAt(uint32_t uiIndex) const;
    const NiTPrimitiveArray<RayPickResult*>& GetResults() const { return m_kResults; }
    RayPickResult* GetLastResult() const { return m_pkLastResult; }
    // Takes the result over, stores it as the last result and puts it into the first empty
    // position (or appends it).
    void AddResult(RayPickResult* pkResult);

private:
    bool PickObject(const NiPoint3& kOrigin, const NiPoint3& kDirection, NiAVObject* pkObject);
    bool PickNode(const NiPoint3& kOrigin, const NiPoint3& kDirection, NiNode* pkNode);
    bool PickSwitchNode(const NiPoint3& kOrigin, const NiPoint3& kDirection,
                        NiSwitchNode* pkSwitch);
    bool PickTriangles(const NiPoint3& kOrigin, const NiPoint3& kDirection, NiAVObject* pkGeometry,
                       const PickTriangleSource& kSource);
    // A result for a bound hit: only the object and a colour of (0, 0, 0, 0).
    void AddBoundResult(NiAVObject* pkObject);
    // FIND_FIRST with NO_SORT stops at the first result.
    bool StopsAtFirstResult() const { return m_ePickType == FIND_FIRST && m_eSortType == NO_SORT; }
    void KeepNearestOnly();
    void SortByDistance();

    NiAVObjectPtr m_spTarget;
    NiTPrimitiveArray<RayPickResult*> m_kResults;
    RayPickResult* m_pkLastResult = nullptr;
};
