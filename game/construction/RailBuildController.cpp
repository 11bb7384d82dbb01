/*
 * Draws a stretch of track as a chain of pieces between a start point and the cursor. Start makes
 * the cursor piece, Preview rebuilds and bends the chain for the current route, and Commit books
 * the price, links the pieces and makes the last one the start of the next stretch. These steps
 * share the FenceSnapper's state: its snap target is the track the stretch starts from, its drag
 * target the track it ends on.
 */
#include "game/construction/RailBuildController.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/DragBuildHelpers.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/LinkedObjects.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

using namespace dragbuild;

namespace
{
constexpr int32_t kStartLine = 40;
constexpr char16_t kSource[] = u"Source\\RailBuildController";
} // namespace

RailBuildController::~RailBuildController() = default;

// Size and cursor piece are reset before the first return, so a failed Start leaves no earlier id
// behind.
bool RailBuildController::Start(ObjectPtr buildObject)
{
    m_PostSize = NiPoint3(1.0f, 1.0f, 1.0f);
    m_CursorPost = 0;
    if (!buildObject)
        return false;
    const ObjectPtr piece =
        CreateCursorPiece(buildObject->GetName() + "_f", false, kSource, kStartLine);
    if (!piece)
        return false;
    m_CursorPost = piece->GetId();
    FenceSnapper& snapper = FENCESNAPPER();
    if (snapper.GetSnapTarget())
    {
        const NiPoint3& snapped = snapper.GetSnappedPosition();
        m_Position = COLLISIONSYSTEM().PositionAt(snapped.x, snapped.y);
    }
    m_PostSize = Vec3(*piece, DIMENSION);
    return true;
}

bool RailBuildController::Preview(ObjectPtr buildObject)
{
    std::vector<NiPoint3> points;
    if (!PreviewRoute(buildObject, points, true))
        return false;
    // One piece lies between two route points: 4 points give 3 pieces. Bending follows fitting
    // because BendEnd reads the pieces' end positions and headings.
    SetPieceCount(m_Segments, points.size() - 1, buildObject->GetName(), true);
    FitSegments(points);
    BendJoints();
    return true;
}

void RailBuildController::BendEnd(uint32_t a, uint32_t b)
{
    const ObjectPtr pa = Resolve(a), pb = Resolve(b);
    if (!pa || !pb)
        return;
    const int32_t k = LinkedObjects::EndContact(a, b);
    if (k == 0)
        return;
    // Headings of 0.1 and 6.1 give 3.0, folded to about -0.14: half the short way round.
    float bend = (Vec3(*pb, ROTATION).z - Vec3(*pa, ROTATION).z) * 0.5f;
    if (bend > kPi * 0.5f)
        bend -= kPi;
    else if (bend < -kPi * 0.5f)
        bend += kPi;
    // Pieces in line but front to front have headings pi apart; half of that less pi/2 gives 0, no
    // bend.
    if (k == 2 || k == 4)
        bend -= kPi * 0.5f;
    SetFloat(*pa, k <= 2 ? FRONTROTATION : BACKROTATION, bend);
}

// Each joint is bent from both sides, so the preview also changes the existing track piece at
// either end.
void RailBuildController::BendJoints()
{
    if (m_Segments.empty())
        return;
    const FenceSnapper& snapper = FENCESNAPPER();
    auto bothWays = [](uint32_t a, uint32_t b)
    {
        if (Resolve(a) && Resolve(b))
        {
            BendEnd(a, b);
            BendEnd(b, a);
        }
    };
    bothWays(IdOf(snapper.GetSnapTarget()), m_Segments.front());
    for (size_t i = 0; i + 1 < m_Segments.size(); ++i)
        bothWays(m_Segments[i], m_Segments[i + 1]);
    bothWays(IdOf(snapper.GetDragTarget()), m_Segments.back());
}

bool RailBuildController::Commit(ObjectPtr buildObject)
{
    if (!buildObject)
        return false;
    FenceSnapper& snapper = FENCESNAPPER();
    BuildSystemImpl& build = BUILDSYSTEM();
    const uint32_t s0 = IdOf(snapper.GetSnapTarget());
    const uint32_t s1 = IdOf(snapper.GetDragTarget());
    // The drag came back to the track it started from: the pieces go and nothing is booked.
    if (s0 != 0 && s1 == s0)
    {
        if (const ObjectPtr start = Resolve(s0))
            m_Position = PositionOf(*start);
        DestroyPieces(m_Segments);
        return true;
    }
    if (m_Segments.empty())
        return true;
    // A length of 250 gives the price factor 2.5, while the built count takes 2.
    const float factor = StretchLength() * 0.01f;
    const ObjectPtr last = Resolve(m_Segments.back());
    if (!build.CanAffordObject(last, factor))
        return false;
    build.BookObjectPrice(last, factor, true, false);
    build.CountBuiltObject(buildObject->GetName(), static_cast<int32_t>(factor));
    // Linking reads both snapper targets, so it must come before they are replaced; s1 keeps the
    // old drag target for the test at the end.
    LinkPieces();
    snapper.SetSnapTarget(last);
    snapper.SetSnapEnd(1);
    snapper.SetDragTarget(nullptr);
    snapper.SetDragEnd(0);
    FinishPieces(m_Segments);
    if (last && Resolve(last->GetId()))
        COLLISIONSYSTEM().RefreshGameObject(buildObject, Vec3(*last, ROTATION).z);
    if (s1 != 0)
    {
        Deactivate();
        build.EndBuild();
    }
    return true;
}

void RailBuildController::LinkPieces()
{
    if (m_Segments.empty())
        return;
    const FenceSnapper& snapper = FENCESNAPPER();
    LinkedObjects::LinkBothById(IdOf(snapper.GetSnapTarget()), m_Segments.front());
    LinkedObjects::LinkBothById(IdOf(snapper.GetDragTarget()), m_Segments.back());
    for (size_t i = 0; i + 1 < m_Segments.size(); ++i)
        LinkedObjects::LinkBothById(m_Segments[i], m_Segments[i + 1]);
}

void RailBuildController::TrackTarget(ObjectPtr buildObject)
{
    BuildController::TrackTarget(buildObject);
}
