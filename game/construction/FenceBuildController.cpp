/*
 * Draws a chain of posts and segments along the dragged route and turns it into built objects on a
 * click. Start makes the cursor post and takes the post size from it; Preview then samples the
 * route, adjusts the number of pieces and places posts before segments. The fence snapper holds
 * the existing objects at the start and end of the stretch, and CommitStretch, LinkPieces and Stop
 * read them there. Pieces in m_Posts and m_Segments are a preview owned by the controller until
 * CommitStretch finishes them and empties the lists; Stop destroys what is still listed.
 */
#include "game/construction/FenceBuildController.h"

#include "game/ai/AISystemImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/DragBuildHelpers.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/ConfigObject.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

using namespace dragbuild;

namespace
{
// Passed to the debug log as the line of a missing item. They are fixed numbers, so they do not
// follow edits to this code.
constexpr int32_t kStartLine = 131;
constexpr int32_t kPieceLine = 796;
constexpr char16_t kSource[] = u"Source\\FenceBuildController";
} // namespace

FenceBuildController::~FenceBuildController() = default;

// Fits a segment between two end points; the ground itself is not looked at. Both ends are pulled
// in by the connection distance c, and DIMENSION.x becomes the horizontal half length less c. With
// ends at x = 0 and x = 200 and c = 20, the stored ends are 20 and 180, the middle is 100 and
// DIMENSION.x is 80.
void FenceBuildController::SnapToGround(const ObjectPtr& segment, const NiPoint3& front,
                                        const NiPoint3& back, bool useConnectionDistance,
                                        bool placeAgent)
{
    if (!segment)
        return;
    GameObject& s = *segment;
    const NiPoint3 h = (front - back) * 0.5f;
    const float length = h.Length();
    // Ends that coincide have no direction; the zero vector avoids a division by zero and leaves
    // both ends where they are.
    const NiPoint3 u = length > 1e-6f ? h * (1.0f / length) : NiPoint3(0.0f, 0.0f, 0.0f);
    float c = 0.0f;
    if (useConnectionDistance)
        if (const float* distance = s.FindFloatVariable(CONNECTIONDISTANCE))
            c = *distance;
    SetVec3(s, FRONTTRANSLATION, front - u * c);
    SetVec3(s, BACKTRANSLATION, back + u * c);
    if (placeAgent)
    {
        const NiPoint3 middle = back + u * length;
        COLLISIONSYSTEM().PlaceObjectAgent(segment, middle.x, middle.y, middle.z);
    }
    const float r = std::sqrt(h.x * h.x + h.y * h.y);
    NiPoint3 dimension = Vec3(s, DIMENSION);
    // The connection distance is taken off only when more than 10 remains: a half length of 25
    // with c = 20 stays 25. The lower limit of 1 keeps the size above zero for coinciding ends.
    dimension.x = std::max(r > c + 10.0f ? r - c : r, 1.0f);
    SetVec3(s, DIMENSION, dimension);
    s.UpdateTopPoint();
}

// Resets the post size and cursor post before anything can fail, so a failed start leaves no id
// from an earlier drawing.
bool FenceBuildController::Start(ObjectPtr buildObject)
{
    m_PostSize = NiPoint3(1.0f, 1.0f, 1.0f);
    m_CursorPost = 0;
    if (!buildObject)
        return false;
    const std::string& name = buildObject->GetName();
    m_HasEndPost = ConfigObject::ItemExists(name + "end_j", kFenceFolder);
    const ObjectPtr post = CreateCursorPiece(name + "_j", true, kSource, kStartLine);
    if (!post)
        return false;
    m_CursorPost = post->GetId();
    FenceSnapper& snapper = FENCESNAPPER();
    // Going through the id drops a snap target that the object manager no longer knows.
    if (const ObjectPtr start = Resolve(IdOf(snapper.GetSnapTarget())))
        m_Position = PositionOf(*start);
    m_PostSize = Vec3(*post, DIMENSION);
    return true;
}

// Shared front half of a preview: finds the points of the stretch and the object at its end, and
// fails without a route. The old drag target is cleared before the early returns, so a failed
// preview cannot leave an outdated end for the next commit.
bool FenceBuildController::PreviewRoute(const ObjectPtr& buildObject, std::vector<NiPoint3>& points,
                                        bool needPoints)
{
    FenceSnapper& snapper = FENCESNAPPER();
    snapper.SetDragTarget(nullptr);
    snapper.SetDragEnd(0);
    if (!buildObject || !m_RouteFlag)
        return false;
    const bool smooth = buildObject->GetBoolVariable(SMOOTHPATH);
    if (smooth)
        CheckTurn(buildObject, true);
    bool found = false;
    const cPosition target = buildObject->FindPositionVariable(TARGETPOS, found);
    if (const ObjectPtr cursor = Resolve(m_CursorPost); cursor && found)
        COLLISIONSYSTEM().SetAgentPosition(cursor, target);
    // The return value is not used; an empty point list is what tells that there is no stretch.
    SamplePath(buildObject, points);
    if (needPoints && points.empty())
        return false;
    // The turn at the far end can be checked only after this call, because the drag target was
    // cleared above and is looked up anew here.
    snapper.SnapDragEnd(points, m_CursorPost);
    if (snapper.GetDragTarget() && smooth)
        CheckTurn(buildObject, false);
    return true;
}

bool FenceBuildController::Preview(ObjectPtr buildObject)
{
    std::vector<NiPoint3> points;
    if (!PreviewRoute(buildObject, points, false))
        return false;
    FenceSnapper& snapper = FENCESNAPPER();
    UpdatePieces(points, buildObject);
    // A stretch that starts at an existing object does not show its own first post. The post stays
    // in m_Posts all the same, since FitSegments takes the first segment's back end from it.
    if (Resolve(IdOf(snapper.GetSnapTarget())) && !points.empty() && !m_Posts.empty())
        GRAPHICSYSTEM().RemoveObject(m_Posts.front());
    float heading = 0.0f;
    if (points.size() >= 2)
        heading = HeadingOf(points[1] - points[0]);
    // Posts go first: FitSegments reads the positions they are given here.
    PlacePosts(points, heading);
    FitSegments(points);
    // The panel shows the price of the stretch as it now stands.
    if (!m_Segments.empty())
        OBJECTINFO().SetFenceLength(StretchLength() * 0.01f);
    if (!m_Posts.empty())
        if (const ObjectPtr last = Resolve(m_Posts.back()))
            FOCUSSYSTEM().SetFocus(last, false);
    return true;
}

bool FenceBuildController::SamplePath(const ObjectPtr& buildObject, std::vector<NiPoint3>& points)
{
    points.clear();
    if (!buildObject)
        return true;
    const GameObject& o = *buildObject;
    COLLISIONSYSTEM().TestGraphicObjectPlacement(o.GetPath(), points, Float(o, MAXANGLE),
                                                 Float(o, STEPLENGTH), Float(o, MAXDISTANCE));
    CutAtLockedCell(points);
    return true;
}

// Clears m_TargetValid when the stretch meets the object at its start or end at too sharp a turn;
// it never sets the flag back. Without an object or a second route point there is nothing to
// compare.
void FenceBuildController::CheckTurn(const ObjectPtr& buildObject, bool atStart)
{
    const iPath* route = buildObject ? buildObject->GetPath() : nullptr;
    const int32_t size = RouteSize(route);
    if (size <= 1)
        return;
    const FenceSnapper& snapper = FENCESNAPPER();
    const ObjectPtr object =
        Resolve(IdOf(atStart ? snapper.GetSnapTarget() : snapper.GetDragTarget()));
    if (!object)
        return;
    // In both cases the step runs from the object into the stretch, so at the far end the route is
    // read backwards.
    const cPosition p0 = RoutePoint(route, atStart ? 0 : size - 1);
    const cPosition p1 = RoutePoint(route, atStart ? 1 : size - 2);
    const int32_t side = atStart ? snapper.GetSnapEnd() : snapper.GetDragEnd();
    float a =
        HeadingOf(NiPoint3(static_cast<float>(p1.x - p0.x), static_cast<float>(p1.y - p0.y), 0.0f));
    // End 2 of the object faces the other way, so the direction is turned by half a circle before
    // the comparison.
    if (side == 2)
        a += kPi;
    a = Wrap(a);
    const float d = Wrap(Vec3(*object, ROTATION).z - a);
    const float m = FloatOr(*buildObject, MAXZANGLE, 90.0f) * 0.017453292f;
    // The difference d lies in [0, 2 pi), so small turns to either side sit near 0 or near 2 pi.
    // With a MAXZANGLE of 90 degrees m is about 1.57: d = 3.14 is refused, while d = 6.0 passes,
    // being only 0.28 short of a full circle.
    if (m < d && d < 2.0f * kPi - m)
        m_TargetValid = false;
}

void FenceBuildController::UpdatePieces(const std::vector<NiPoint3>& points,
                                        const ObjectPtr& buildObject)
{
    const std::string& name = buildObject->GetName();
    size_t n = points.size();
    if (n > 1)
    {
        const float dx = points[1].x - points[0].x, dy = points[1].y - points[0].y;
        // Leaves out one post when the first two points are closer than twice the post's
        // DIMENSION.x, measured horizontally. With a size of 10 and points 15 apart, 400 > 225
        // holds, so two points give a single post and no segment.
        if (4.0f * m_PostSize.x * m_PostSize.x > dx * dx + dy * dy)
            --n;
    }
    SetPieceCount(m_Posts, n, name, false);
    // Counts the posts that exist, not the points, because SetPieceCount can stop early when an
    // item is missing.
    if (m_Posts.size() >= 2)
    {
        SetPieceCount(m_Segments, m_Posts.size() - 1, name, true);
    }
    else
        DestroyPieces(m_Segments);
}

// Adds or removes pieces at the back, so the ones already there keep their ids and are merely
// placed again on the next preview.
void FenceBuildController::SetPieceCount(std::vector<uint32_t>& ids, size_t count,
                                         const std::string& item, bool segments)
{
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    while (ids.size() > count)
    {
        manager.DestroyObject(ids.back());
        ids.pop_back();
    }
    const std::string piece = item + (segments ? "_f" : "_j");
    while (ids.size() < count)
    {
        std::string name = piece;
        // The special end item is used for the last post of a stretch, not for a lone one: filling
        // an empty list up to 3 makes two "_j" posts and then "end_j".
        if (!segments && m_HasEndPost && count > 1 && ids.size() + 1 == count)
            name = item + "end_j";
        const ObjectPtr object = manager.CreateObject(name, kFenceFolder, true, 0);
        // A failed creation has to leave the loop, since the list would not grow and the same
        // attempt would repeat forever.
        if (!object)
        {
            LogNotFound(kSource, kPieceLine, name);
            break;
        }
        GRAPHICSYSTEM().AddObject(object);
        ids.push_back(object->GetId());
    }
}

void FenceBuildController::PlacePosts(const std::vector<NiPoint3>& points, float firstHeading)
{
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (size_t i = 0; i < m_Posts.size() && i < points.size(); ++i)
    {
        const ObjectPtr post = Resolve(m_Posts[i]);
        if (!post)
            continue;
        const NiPoint3& p = points[i];
        collision.PlaceObjectAgent(post, p.x, p.y, p.z - Float(*post, DEEPNESS));
        // The first post faces back against the stretch, the others along the step that leads to
        // them. For a stretch along +x the first gets pi and the next 0.
        const float heading = i == 0 ? kPi + firstHeading : HeadingOf(points[i] - points[i - 1]);
        collision.RefreshGameObject(post, heading);
        post->UpdateTopPoint();
    }
}

void FenceBuildController::FitSegments(const std::vector<NiPoint3>& points)
{
    for (size_t i = 0; i < m_Segments.size() && i + 1 < points.size(); ++i)
    {
        const ObjectPtr segment = Resolve(m_Segments[i]);
        if (!segment)
            continue;
        NiPoint3 back, front;
        // Jambless rails run from point to point. Other segments take their ends from the posts,
        // and adding DEEPNESS undoes the sinking from PlacePosts: a post sunk from 100 to 80 gives
        // 100 again.
        if (segment->GetBoolVariable(JAMBLESSRAIL))
        {
            back = points[i];
            front = points[i + 1];
        }
        else
        {
            const ObjectPtr a = i < m_Posts.size() ? Resolve(m_Posts[i]) : nullptr;
            const ObjectPtr b = i + 1 < m_Posts.size() ? Resolve(m_Posts[i + 1]) : nullptr;
            if (!a || !b)
                continue;
            back = Vec3(*a, TRANSLATION);
            back.z += Float(*a, DEEPNESS);
            front = Vec3(*b, TRANSLATION);
            front.z += Float(*b, DEEPNESS);
        }
        // Both ends rise by the same amount, so the slope of the segment is kept.
        if (const float* lift = segment->FindFloatVariable(MINHEIGHT))
        {
            back.z += *lift;
            front.z += *lift;
        }
        SnapToGround(segment, front, back, true, true);
        NiPoint3 rotation = Vec3(*segment, ROTATION);
        rotation.z = Wrap(HeadingOf(points[i + 1] - points[i]));
        SetVec3(*segment, ROTATION, rotation);
        segment->UpdateTopPoint();
    }
}

float FenceBuildController::StretchLength() const
{
    float length = 0.0f;
    // DIMENSION.x is half a segment's length, hence the doubling. Connection distances already
    // taken off in SnapToGround are not part of the sum.
    for (uint32_t id : m_Segments)
        if (const ObjectPtr segment = Resolve(id))
            length += 2.0f * Vec3(*segment, DIMENSION).x;
    return length;
}

bool FenceBuildController::Commit(ObjectPtr buildObject)
{
    return CommitStretch(buildObject);
}

// Turns the preview into built objects: pays, settles which object ends the stretch, links the
// pieces, merges doubled posts and finishes the rest. It returns false without a build object or
// when the price cannot be paid, and at that point the preview is still untouched.
bool FenceBuildController::CommitStretch(ObjectPtr buildObject)
{
    if (!buildObject)
        return false;
    FenceSnapper& snapper = FENCESNAPPER();
    BuildSystemImpl& build = BUILDSYSTEM();
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    // Both ids are taken up front because the snapper's targets are overwritten further down.
    const uint32_t s0 = IdOf(snapper.GetSnapTarget());
    const uint32_t s1 = IdOf(snapper.GetDragTarget());
    if (s0 != 0 && s1 == s0)
    {
        // Back where the drawing started: nothing is built.
        if (const ObjectPtr start = Resolve(s0))
            m_Position = PositionOf(*start);
        DestroyPieces(m_Posts);
        DestroyPieces(m_Segments);
        return true;
    }
    if (!m_Segments.empty())
    {
        // The price factor is the length divided by 100: segments with half lengths 400 and 350
        // make 1500, so 15. The build count drops the fraction.
        const float factor = StretchLength() * 0.01f;
        const ObjectPtr last = Resolve(m_Segments.back());
        if (!build.CanAffordObject(last, factor))
            return false;
        build.BookObjectPrice(last, factor, true, false);
        build.CountBuiltObject(buildObject->GetName(), static_cast<int32_t>(factor));
    }

    // The end object of the stretch and whether the last post merges into it.
    const ObjectPtr lastPost = m_Posts.empty() ? nullptr : Resolve(m_Posts.back());
    uint32_t end = s1;
    bool mergeLast = false;
    // With no object at the far end, the stretch ends in its own last post.
    if (lastPost && s1 == 0)
        end = lastPost->GetId();
    else if (lastPost)
    {
        if (const ObjectPtr cursor = Resolve(m_CursorPost))
            m_Position = PositionOf(*cursor);
        if (const ObjectPtr target = Resolve(s1))
        {
            const NiPoint3 t = Vec3(*target, DIMENSION), p = Vec3(*lastPost, DIMENSION);
            if (target->GetBoolVariable(FENCE))
            {
                // The fence is split at the last post; the post merges into the new jamb.
                BUILDTOOLS().FitGateJambs(lastPost, target);
                end = IdOf(snapper.GetSnapTarget());
                // Fitting the jambs leaves the new jamb as the snapper's snap target, which is why
                // the end is read from there and the start has to be restored from s0 below.
                mergeLast = end != 0;
            }
            else if (t.z < p.z && t.y < p.y)
            {
                LinkedObjects::TransferLinksById(s1, lastPost->GetId());
                build.RemoveObject(s1, false);
                end = lastPost->GetId();
            }
            else if (t.z >= p.z && t.y >= p.y)
                mergeLast = true;
        }
    }

    // LinkPieces reads both ends from the snapper, so they are set just before the call.
    snapper.SetSnapTarget(Resolve(s0));
    snapper.SetDragTarget(Resolve(end));
    LinkPieces();
    const ObjectPtr endObject = Resolve(end);
    // The end object becomes the start of the next stretch, so drawing can go on from it.
    snapper.SetSnapTarget(endObject);
    snapper.SetSnapEnd(0);
    snapper.SetDragTarget(nullptr);
    snapper.SetDragEnd(0);

    if (mergeLast && lastPost && endObject)
    {
        // Links move to the surviving object before the post is destroyed, and the post leaves the
        // list so that FinishPieces does not handle it.
        LinkedObjects::TransferLinksById(lastPost->GetId(), end);
        manager.DestroyObject(lastPost->GetId());
        m_Posts.pop_back();
    }
    // The first preview post stood in the place of the existing start object, which now takes over
    // its links.
    if (s0 != 0 && !m_Posts.empty())
    {
        LinkedObjects::TransferLinksById(m_Posts.front(), s0);
        manager.DestroyObject(m_Posts.front());
        m_Posts.erase(m_Posts.begin());
    }
    FinishPieces(m_Posts);
    FinishPieces(m_Segments);
    if (endObject)
        COLLISIONSYSTEM().RefreshGameObject(buildObject, Vec3(*endObject, ROTATION).z);
    // The drawing continues only while the snapper's check accepts the end object; the stretch is
    // built in either case.
    if (!snapper.CheckLinkedStructuresById(end))
    {
        Deactivate();
        build.EndBuild();
    }
    return true;
}

void FenceBuildController::FinishPiece(const ObjectPtr& piece)
{
    if (!piece)
        return;
    if (piece->GetBoolVariable(FENCE))
    {
        NiPoint3 dimension = Vec3(*piece, DIMENSION);
        dimension.x = std::max(dimension.x, 1.0f);
        dimension.y = std::max(dimension.y, 1.0f);
        SetVec3(*piece, DIMENSION, dimension);
    }
    COLLISIONSYSTEM().AddGameObject(piece);
    AISYSTEM().AttachControllers(piece);
    // The piece keeps the length and the ends it was fitted to; reading the item again would
    // put the segment's length back to the item's.
    BUILDSYSTEM().FinishPlacement(piece->GetId(), true);
}

// Clearing the list hands the pieces over to the world: a later Stop or preview can no longer
// destroy them.
void FenceBuildController::FinishPieces(std::vector<uint32_t>& ids)
{
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (const ObjectPtr piece = Resolve(*it))
            FinishPiece(piece);
    ids.clear();
}

void FenceBuildController::DestroyPieces(std::vector<uint32_t>& ids)
{
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    for (uint32_t id : ids)
        manager.DestroyObject(id);
    ids.clear();
}

// Links from both sides, segments to posts and posts to segments. With three posts and two
// segments, segment 0 gets posts 0 and 1 and segment 1 gets posts 1 and 2; an existing start or
// end object takes the place of the outer post. It has to run while the doubled posts are still
// listed, since their links are transferred afterwards.
void FenceBuildController::LinkPieces()
{
    const FenceSnapper& snapper = FENCESNAPPER();
    const uint32_t s = IdOf(snapper.GetSnapTarget());
    const uint32_t e = IdOf(snapper.GetDragTarget());
    const size_t segments = m_Segments.size(), posts = m_Posts.size();
    auto post = [&](size_t i) { return i < posts ? m_Posts[i] : 0u; };
    if (posts > 0)
        for (size_t i = 0; i < segments; ++i)
        {
            const uint32_t segment = m_Segments[i];
            if (i == 0)
            {
                LinkedObjects::Link(segment, s != 0 ? s : post(0));
                LinkedObjects::Link(segment, post(1));
            }
            else if (i + 1 < segments)
            {
                LinkedObjects::Link(segment, post(i));
                LinkedObjects::Link(segment, post(i + 1));
            }
            else
            {
                LinkedObjects::Link(segment, post(i));
                LinkedObjects::Link(segment, e != 0 ? e : post(i + 1));
            }
        }
    if (segments > 0)
        for (size_t i = 0; i < posts; ++i)
        {
            if (i == 0)
                LinkedObjects::Link(m_Posts[0], m_Segments[0]);
            else if (i + 1 < posts)
            {
                LinkedObjects::Link(m_Posts[i], m_Segments[i - 1]);
                // Guards against fewer segments than expected when their creation stopped early.
                if (i < segments)
                    LinkedObjects::Link(m_Posts[i], m_Segments[i]);
            }
            else
                LinkedObjects::Link(m_Posts[i], m_Segments.back());
        }
    if (segments > 0)
    {
        if (s != 0)
            LinkedObjects::Link(s, m_Segments.front());
        if (e != 0)
            LinkedObjects::Link(e, m_Segments.back());
    }
}

// Doors are rebuilt first, because the walk starts at the snap target that is cleared below.
bool FenceBuildController::Stop()
{
    FenceSnapper& snapper = FENCESNAPPER();
    if (const ObjectPtr start = Resolve(IdOf(snapper.GetSnapTarget())))
    {
        std::set<uint32_t> visited;
        RebuildDoors(start, visited);
    }
    if (m_CursorPost != 0)
        GAMEOBJECTMANAGER().DestroyObject(m_CursorPost);
    m_CursorPost = 0;
    DestroyPieces(m_Segments);
    DestroyPieces(m_Posts);
    snapper.SetSnapTarget(nullptr);
    snapper.SetSnapEnd(0);
    snapper.SetDragTarget(nullptr);
    snapper.SetDragEnd(0);
    return true;
}

void FenceBuildController::RebuildDoors(const ObjectPtr& object, std::set<uint32_t>& visited)
{
    // Depth first through the links, without recursion: a long fence is a long chain.
    std::vector<ObjectPtr> pending{object};
    BuildSystemImpl& build = BUILDSYSTEM();
    const FenceSnapper& snapper = FENCESNAPPER();
    while (!pending.empty())
    {
        const ObjectPtr current = pending.back();
        pending.pop_back();
        // Links run both ways, so without the visited set the walk would go back and forth
        // forever. Doors are neither changed nor followed.
        if (!current || current->GetBoolVariable(DOOR) || !visited.insert(current->GetId()).second)
            continue;
        build.RemoveDoors(current);
        // A jamb that fails the snapper's check loses its doors and gets no new ones; other
        // objects have theirs removed and added again.
        if (!(current->GetBoolVariable(JAMB) && !snapper.CheckLinkedStructures(current)))
            build.AddDoors(current);
        const int32_t count = LinkedObjects::Size(current);
        // Pushed in reverse so that the first link is taken off the stack first.
        for (int32_t i = count - 1; i >= 0; --i)
            if (const ObjectPtr linked = Resolve(LinkedObjects::GetAt(current, i)))
                pending.push_back(linked);
    }
}

void FenceBuildController::TrackTarget(ObjectPtr)
{
    if (const ObjectPtr cursor = Resolve(m_CursorPost))
        m_Position = PositionOf(*cursor);
}
