/*
 * Places a gate, jamb or fence piece on a nearby fence and remembers the target. FindSnapTarget (a
 * placed object) and SnapDragEnd (the end of a dragged line) work alike: Search gathers
 * candidates, CanShareCells drops unsuitable pairs, and SnapAlong, ChooseEnd with SnapToEnd, or a
 * jamb's own position gives the place. Candidates are tried in turn, so their order decides, not
 * which is nearest. Both clear their own target and end first, but share m_SnappedPosition, which
 * a failed snap leaves unchanged. SnapDragEnd also reads m_SnapTarget, so a start target has to be
 * set before it runs.
 */
#include "game/construction/FenceSnapper.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <string>

TAMBER_DEFINE_SYSTEM(FENCESNAPPER, FenceSnapper)

namespace
{
const float kSnapperPi = 4.0f * std::atan(1.0f);
using SnapperObjectPtr = FenceSnapper::ObjectPtr;

SnapperObjectPtr SnapperResolve(uint32_t id)
{
    SnapperObjectPtr object;
    if (id != 0)
        GAMEOBJECTMANAGER().GetObjectById(id, object);
    return object;
}

bool Is(const GameObject& o, int32_t flag)
{
    return o.GetBoolVariable(flag);
}

// A missing variable is not reported: found is dropped and the caller gets whatever
// FindVec3Variable returns then.
NiPoint3 SnapperVec3(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindVec3Variable(id, found);
}

float Length(const GameObject& o)
{
    return SnapperVec3(o, DIMENSION).x;
}

float Heading(const GameObject& o)
{
    return SnapperVec3(o, ROTATION).z;
}

// Unit vector on the ground for a heading in radians. The minus sign makes headings run clockwise:
// 0 gives (1, 0) and a quarter turn gives (0, -1).
NiPoint3 Axis(float heading)
{
    return NiPoint3(std::cos(heading), -std::sin(heading), 0.0f);
}

bool IsStructure(const GameObject& o)
{
    return Is(o, BRIDGE) || Is(o, RAIL) || Is(o, TUNNEL);
}

// Catwalks count for the overlap rules only; CheckLinkedStructures uses the narrower IsStructure
// and does not count them.
bool IsStructureOrCatwalk(const GameObject& o)
{
    return IsStructure(o) || Is(o, CATWALK);
}

float GroundHeight(float x, float y)
{
    float height = 0.0f;
    WORLD().GetHeightAt(x, y, height);
    return height;
}
} // namespace

// The answer depends on the order of the arguments: a gate may lie on a fence, but the same fence
// passed as a may not lie on the gate unless both are jambless rails.
bool FenceSnapper::CanShareCells(uint32_t a, uint32_t b) const
{
    const SnapperObjectPtr pa = SnapperResolve(a), pb = SnapperResolve(b);
    if (!pa || !pb)
        return false;
    const GameObject& A = *pa;
    const GameObject& B = *pb;
    if (Is(A, GATE) && Is(B, FENCE))
    {
        if (Is(B, BRIDGE) || Is(B, TUNNEL))
            return false;
        // The first kind that matches B decides, so a fence flagged both RAIL and JAMBLESSRAIL
        // accepts only gates flagged RAIL.
        if (Is(B, RAIL))
            return Is(A, RAIL);
        if (Is(B, JAMBLESSRAIL))
            return Is(A, JAMBLESSRAIL);
        return !Is(A, RAIL) && !Is(A, BRIDGE) && !Is(A, TUNNEL);
    }
    if (Is(A, JAMB) && Is(B, FENCE))
        return !IsStructureOrCatwalk(A) && !IsStructureOrCatwalk(B);
    if (Is(A, JAMB) && Is(B, JAMB))
    {
        // Plain jambs go on plain jambs. Otherwise both must share a structure kind; two catwalk
        // jambs without one are refused, because CATWALK is not among the kinds compared.
        if (!IsStructureOrCatwalk(B))
            return !IsStructureOrCatwalk(A);
        const bool same = (Is(A, RAIL) && Is(B, RAIL)) || (Is(A, BRIDGE) && Is(B, BRIDGE)) ||
                          (Is(A, TUNNEL) && Is(B, TUNNEL));
        return same && CheckLinkedStructures(pb);
    }
    if (Is(A, FENCE))
        return Is(A, JAMBLESSRAIL) && !Is(B, BUILDING) && Is(B, JAMBLESSRAIL);
    return false;
}

bool FenceSnapper::CheckLinkedStructures(const SnapperObjectPtr& object) const
{
    if (!object)
        return false;
    if (!Is(*object, FENCE) && !Is(*object, BUILDING))
        return true;
    bool found = false;
    const std::vector<uint32_t>& links = object->FindIdListVariable(LINKEDOBJECTS, found);
    int32_t structures = 0;
    for (uint32_t id : links)
    {
        const SnapperObjectPtr linked = SnapperResolve(id);
        // The increment stands last in the condition, so it runs only for linked fences or
        // buildings that are structures. An object that is both bridge and rail adds 1, not 2.
        if (linked && (Is(*linked, FENCE) || Is(*linked, BUILDING)) && IsStructure(*linked) &&
            ++structures >= 2)
            return false;
    }
    return true;
}

// An id that resolves to nothing passes here, whereas the pointer form answers false for null.
bool FenceSnapper::CheckLinkedStructuresById(uint32_t id) const
{
    const SnapperObjectPtr object = SnapperResolve(id);
    return !object || CheckLinkedStructures(object);
}

// The targets are owning pointers and would keep their game objects alive until they are reset.
void FenceSnapper::Shutdown()
{
    m_SnapTarget.reset();
    m_DragTarget.reset();
}

bool FenceSnapper::SnapAlong(uint32_t fence, uint32_t object)
{
    const SnapperObjectPtr h = SnapperResolve(fence), x = SnapperResolve(object);
    if (!h || !x)
        return false;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const float hh = Heading(*h);
    const NiPoint3 uH = Axis(hh);
    const NiPoint3 uX = Axis(Heading(*x));
    // The object takes the fence's heading or its reverse, whichever is nearer to its present one;
    // at a right angle the dot product is 0 and the fence's heading is used. The turn stays even
    // if the placement below fails.
    collision.RefreshGameObject(x, uX.Dot(uH) >= 0.0f ? hh : hh + kSnapperPi);
    const NiPoint3 ht = SnapperVec3(*h, TRANSLATION);
    NiPoint3 v = SnapperVec3(*x, TRANSLATION) - ht;
    float l = v.Length();
    if (l > 0.0f)
        v = v * (1.0f / l);
    // The distance between the centres is capped before it is projected on the axis. With fence
    // length 400 and object length 50 the cap is 250: an object 200 away at 60 degrees to the axis
    // lands 100 from the centre, since 200 * 0.5 = 100.
    l = std::min(l, Length(*h) - Length(*x) - kAxisMargin);
    l *= v.Dot(uH);
    NiPoint3 p = ht + uH * l;
    p.z = GroundHeight(p.x, p.y);
    if (!collision.PlaceObjectAgent(x, p.x, p.y, p.z))
        return false;
    m_SnappedPosition = p;
    BUILDSYSTEM().SetFocusTexture("mfree");
    return true;
}

bool FenceSnapper::SnapToEnd(uint32_t fence, uint32_t object, bool front)
{
    const SnapperObjectPtr h = SnapperResolve(fence), x = SnapperResolve(object);
    if (!h || !x)
        return false;
    const float heading = front ? Heading(*h) : Heading(*h) + kSnapperPi;
    // The stored end point is used with its own height, while SnapAlong takes the height from the
    // ground.
    const NiPoint3 p = SnapperVec3(*h, front ? FRONTTRANSLATION : BACKTRANSLATION);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.RefreshGameObject(x, heading);
    if (!collision.PlaceObjectAgent(x, p.x, p.y, p.z))
        return false;
    m_SnappedPosition = p;
    BUILDSYSTEM().SetFocusTexture("mfree");
    return true;
}

std::vector<uint32_t> FenceSnapper::Search(const SnapperObjectPtr& object,
                                           const NiPoint3& point) const
{
    const NiPoint3 dimension = SnapperVec3(*object, DIMENSION);
    // The floor keeps the search wide enough for thin posts and jambs to reach a fence beside
    // them.
    float size = std::max({dimension.x, dimension.y, kMinSearchSize});
    iShape* shape = COLLISIONSYSTEM().SelectAgentShape(size);
    BuildSystemImpl::IdSet found;
    bool ok = false;
    const std::string& kind = object->FindStringVariable(COLLISIONTYPE, ok);
    BUILDSYSTEM().FindObjectsInRadius(shape, size, point, found, kind, false);
    return std::vector<uint32_t>(found.begin(), found.end());
}

// With no linked fence the nearer end wins if it is at most 300 away (90000 squared), a tie going
// to the back. With one neighbour IsInFront picks the end and distance is not tested; with two no
// end is free. In every case turn is true exactly when the back is chosen.
int32_t FenceSnapper::ChooseEnd(const SnapperObjectPtr& object, const SnapperObjectPtr& fence,
                                bool& turn) const
{
    turn = false;
    const uint32_t f0 = LinkedObjects::FindFirst(fence, FENCE, 0);
    const uint32_t f1 = LinkedObjects::FindFirst(fence, FENCE, 1);
    if (f0 != 0 && f1 != 0)
        return 0;
    if (f0 == 0)
    {
        const NiPoint3 t = SnapperVec3(*object, TRANSLATION);
        const float dF = (t - SnapperVec3(*fence, FRONTTRANSLATION)).SquaredLength();
        const float dB = (t - SnapperVec3(*fence, BACKTRANSLATION)).SquaredLength();
        if (std::min(dF, dB) > kEndSnapSquared)
            return 0;
        turn = !(dF < dB);
        return dF < dB ? 1 : 2;
    }
    const SnapperObjectPtr f = SnapperResolve(f0);
    if (!f)
        return 0;
    const bool inFront = COLLISIONSYSTEM().IsInFront(fence, f);
    turn = inFront;
    return inFront ? 2 : 1;
}

bool FenceSnapper::FindSnapTarget(uint32_t id, int32_t& count)
{
    m_SnapTarget.reset();
    m_SnapEnd = 0;
    count = 0;
    const SnapperObjectPtr x = SnapperResolve(id);
    if (!x || !(Is(*x, JAMB) || Is(*x, GATE) || Is(*x, FENCE)))
        return false;
    const std::vector<uint32_t> candidates = Search(x, SnapperVec3(*x, TRANSLATION));
    // Counted before any filtering, so a positive count does not mean that something suitable was
    // found.
    count = static_cast<int32_t>(candidates.size());
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (uint32_t candidate : candidates)
    {
        if (candidate == id || !CanShareCells(id, candidate))
            continue;
        const SnapperObjectPtr h = SnapperResolve(candidate);
        if (!h)
            continue;
        if (Is(*x, GATE) && Is(*x, JAMBLESSRAIL))
        {
            if (LinkedObjects::FindFirst(h, BUILDING, 0) != 0 || !(Length(*x) < Length(*h)))
                continue;
            if (SnapAlong(candidate, id))
                m_SnapTarget = h;
            break;
        }
        if (Is(*x, GATE))
        {
            const SnapperObjectPtr j0 = SnapperResolve(LinkedObjects::FindFirst(h, JAMB, 0));
            const SnapperObjectPtr j1 = SnapperResolve(LinkedObjects::FindFirst(h, JAMB, 1));
            if (!j0 || !j1)
                break;
            // Both jambs and the gate must fit with room to spare. Jambs of length 20 and a gate
            // of 100 give 80 + 200 = 280, so a fence of 150 (300) is accepted and one of 140 (280)
            // is not.
            if (2.0f * (Length(*j0) + Length(*j1)) + 2.0f * Length(*x) < 2.0f * Length(*h))
            {
                if (SnapAlong(candidate, id))
                    m_SnapTarget = h;
                break;
            }
            continue;
        }
        if (Is(*x, JAMB) && Is(*h, JAMB))
        {
            const NiPoint3 t = SnapperVec3(*h, TRANSLATION);
            collision.PlaceObjectAgent(x, t.x, t.y, t.z);
            BUILDSYSTEM().SetFocusTexture("mfree");
            m_SnapTarget = h;
            break;
        }
        if (Is(*x, JAMB))
        {
            if (!(4.0f * Length(*x) < Length(*h)))
                continue;
            if (SnapAlong(candidate, id))
                m_SnapTarget = h;
            // The search goes on after a hit, so a later fence can take over and a later jamb can
            // still win and end the loop.
            continue;
        }
        // A fence piece.
        bool turn = false;
        const int32_t end = ChooseEnd(x, h, turn);
        if (end == 0 || !SnapToEnd(candidate, id, end == 1))
            continue;
        m_SnapTarget = h;
        m_SnapEnd = end;
        // SnapToEnd has already reversed the object for the back end; this adds another half turn
        // to the heading read back from it.
        if (turn)
            collision.RefreshGameObject(x, Heading(*x) + kSnapperPi);
        break;
    }
    return m_SnapTarget != nullptr;
}

bool FenceSnapper::SnapDragEnd(std::vector<NiPoint3>& path, uint32_t id)
{
    m_DragTarget.reset();
    m_DragEnd = 0;
    const SnapperObjectPtr x = SnapperResolve(id);
    if (path.size() < 2 || !x)
        return false;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const NiPoint3 e = path.back();
    NiPoint3 dir(0.0f, 0.0f, 0.0f);
    if (Is(*x, BRIDGE))
    {
        // Direction in which the bridge arrives at its end. Two equal last points give a zero
        // vector, and the direction test below then refuses nothing.
        dir = e - path[path.size() - 2];
        const float length = dir.Length();
        dir = length > 0.0f ? dir * (1.0f / length) : NiPoint3(0.0f, 0.0f, 0.0f);
    }
    // The position has to be written before the loop, because SnapAlong and ChooseEnd measure from
    // the object's TRANSLATION and not from the path.
    if (NiPoint3* translation = x->FindVec3Variable(TRANSLATION))
        *translation = e;
    collision.SetAgentPosition(x, collision.PositionAt(e.x, e.y));
    const bool jambless = Is(*x, JAMBLESSRAIL);
    for (uint32_t candidate : Search(x, e))
    {
        if (candidate == id || !CanShareCells(id, candidate))
            continue;
        const SnapperObjectPtr w = SnapperResolve(candidate);
        if (!w)
            continue;
        if (!jambless && Is(*w, JAMB))
        {
            if (Is(*x, BRIDGE) && Is(*w, BRIDGE))
            {
                const int32_t fences = LinkedObjects::Count(w, FENCE);
                for (int32_t i = 0; i < fences; ++i)
                {
                    const SnapperObjectPtr fence =
                        SnapperResolve(LinkedObjects::FindFirst(w, FENCE, i));
                    if (!fence || fence == x)
                        continue;
                    NiPoint3 v = SnapperVec3(*fence, TRANSLATION) - SnapperVec3(*w, TRANSLATION);
                    v.z = 0.0f;
                    const float length = v.Length();
                    // A negative product means that a bridge piece already leaves this jamb
                    // towards the side the new one comes from, so the whole snap is refused.
                    // Arriving along (1, 0), a piece towards (-1, 0) gives -1 and is refused; one
                    // towards (0, 1) gives 0 and is accepted.
                    if (length > 0.0f && (v * (1.0f / length)).Dot(dir) < 0.0f)
                        return false;
                }
            }
            NiPoint3 point = SnapperVec3(*w, TRANSLATION);
            point.z = GroundHeight(point.x, point.y);
            path.back() = point;
            m_DragTarget = w;
            const cPosition under = collision.PositionAt(point.x, point.y);
            collision.SetAgentPosition(w, under);
            collision.SetAgentPosition(x, under);
            break;
        }
        if (!jambless)
        {
            if (SnapAlong(candidate, id))
            {
                m_DragTarget = w;
                path.back() = SnapperVec3(*x, TRANSLATION);
                break;
            }
            continue;
        }
        // The fence the stretch starts from is left out, so a jambless rail cannot end on its own
        // start.
        if (w == m_SnapTarget || !Is(*w, FENCE))
            continue;
        bool turn = false;
        const int32_t end = ChooseEnd(x, w, turn);
        if (end == 0 || !SnapToEnd(candidate, id, end == 1))
            continue;
        m_DragTarget = w;
        m_DragEnd = end;
        // Here turn is not used: the object keeps the heading SnapToEnd gave it, and the path
        // takes the fence's end point.
        path.back() = m_SnappedPosition;
        collision.PlaceObjectAgent(x, m_SnappedPosition.x, m_SnappedPosition.y,
                                   m_SnappedPosition.z);
        break;
    }
    return m_DragTarget != nullptr;
}
