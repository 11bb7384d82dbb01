#pragma once
// The fence drag tool: after the first click a chain of posts and fence segments follows the
// cursor along the route the collision system finds, is priced by its length and is built on
// the next click; drawing then goes on from the end of the built stretch. Posts are the items
// <N>_j and segments <N>_f of the object folder "fence" (N the build object's item name); the
// last post of a stretch is <N>end_j when that item exists. The rail, bridge and catwalk tools
// derive from it and replace a few of its steps.
//
// The preview pieces are ordinary game objects created without placement; a commit books the
// price, links the pieces, finishes them one by one (each recorded in the undo step the build
// system opened for the click) and hands the end object on to the fence snapper as the start of
// the next stretch. Ids are looked up again at every use.
#include "game/construction/BuildController.h"
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GameObject;

class FenceBuildController : public BuildController
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    FenceBuildController() = default;
    ~FenceBuildController() override;

    bool Start(ObjectPtr buildObject) override;
    bool Preview(ObjectPtr buildObject) override;
    bool Commit(ObjectPtr buildObject) override;
    bool Stop() override;
    // Position := the cursor post's path-finding position.
    void TrackTarget(ObjectPtr buildObject) override;

    // Fits a segment between its front point and its back point: the end points (short of the
    // points by its connection distance when asked), its half length and, when asked, its agent
    // at the middle. The save game refits every loaded fence with it.
    static void SnapToGround(const ObjectPtr& segment, const NiPoint3& front, const NiPoint3& back,
                             bool useConnectionDistance, bool placeAgent);

    // The stretch, for the tests and the tools: ids in order from the start.
    const std::vector<uint32_t>& GetPosts() const { return m_Posts; }
    const std::vector<uint32_t>& GetSegments() const { return m_Segments; }
    uint32_t GetCursorPost() const { return m_CursorPost; }

protected:
    // The build object's route as ground-following points; points from the first one on a
    // locked cell on are dropped. False when the stretch is not possible at all.
    virtual bool SamplePath(const ObjectPtr& buildObject, std::vector<NiPoint3>& points);
    // The start of every preview: the snapper's drag end cleared, the cursor post moved to the
    // route's target, the route sampled into points and its end snapped to a fence (turn checks
    // with "SMOOTHPATH"). False without a build object or route, or (needPoints) without points.
    bool PreviewRoute(const ObjectPtr& buildObject, std::vector<NiPoint3>& points, bool needPoints);
    virtual void FinishPiece(const ObjectPtr& piece);
    // Removes and fits again the doors of the object and of everything linked to it.
    virtual void RebuildDoors(const ObjectPtr& object, std::set<uint32_t>& visited);
    virtual void PlacePosts(const std::vector<NiPoint3>& points, float firstHeading);
    virtual void FitSegments(const std::vector<NiPoint3>& points);
    virtual void LinkPieces();

    // Posts and segments for the points; the price factor of the stretch goes to the panel.
    void UpdatePieces(const std::vector<NiPoint3>& points, const ObjectPtr& buildObject);
    // Grows or shrinks the id list to the count (posts: the last new one may be the end post).
    void SetPieceCount(std::vector<uint32_t>& ids, size_t count, const std::string& item,
                       bool segments);
    // Refuses the click when the stretch turns too sharply away from the fence it starts (or
    // ends) at.
    void CheckTurn(const ObjectPtr& buildObject, bool atStart);
    // Finishes the pieces from the back and empties the list; the objects stay.
    void FinishPieces(std::vector<uint32_t>& ids);
    void DestroyPieces(std::vector<uint32_t>& ids);
    // The fence part of Commit; the rail has its own.
    bool CommitStretch(ObjectPtr buildObject);
    // The sum of the resolving segments' lengths.
    float StretchLength() const;

    std::vector<uint32_t> m_Posts;
    std::vector<uint32_t> m_Segments;
    uint32_t m_CursorPost = 0;
    NiPoint3 m_PostSize{1.0f, 1.0f, 1.0f};
    bool m_HasEndPost = false;
};
