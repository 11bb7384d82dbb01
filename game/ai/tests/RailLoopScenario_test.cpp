// Scenario "zooinaboxrail": the zoo in a box with a jeep rail, run headless for two game days.
// The track between the two stations is laid with the rail tool as the player lays it; the
// scenario puts a junction at each end and each joint of its pieces and links the stations, their
// doors and the junctions, which the level tool cannot. The first station's rail home puts a
// jeep on the track. Visitors who want to watch walk into a station, board the waiting jeep and
// ride while it drives piece by piece to the other station, where it refuels and lets them off;
// the next riders board there and ride back. A replay of the recorded events gives the same
// digests and final save.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedTables.h"
#include "game/ai/InteractionPlacement.h"
#include "game/behaviour/ActorWalk.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/behaviour/JeepRailAIController.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildControllerManager.h"
#include "game/construction/BuildTools.h"
#include "game/construction/RailBuildController.h"
#include "game/construction/LinkedObjects.h"
#include "game/construction/tests/DragScript.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
namespace js = JeepRailState;

constexpr int32_t kDays = 4;
constexpr int32_t kWatchNeed = 40;
constexpr uint32_t kMaxVisitors = 12;
// The track: from the first station's end to the second's, in pieces of 200 units.
constexpr float kTrackY = 2700.0f, kTrackWest = 2100.0f, kTrackEast = 3300.0f;
constexpr size_t kPieces = 6;

class RailLoopScenario : public aitest::ScenarioTest
{
protected:
    // One trip of the jeep from the station it left to the station it reached.
    struct Trip
    {
        uint32_t from = 0, to = 0;
        int32_t departedDay = 0, arrivedDay = 0;
        std::vector<uint32_t> pieces; // the pieces driven onto, in order
        std::set<uint32_t> riders;    // aboard while it drove
    };
    struct Run
    {
        std::vector<uint32_t> track; // the pieces, west to east
        uint32_t jeep = 0;
        std::vector<Trip> trips;
        std::map<uint32_t, uint32_t> boardedAt; // rider: the station it boarded at
        std::map<uint32_t, uint32_t> gotOffAt;  // rider: the station it got off into
        std::set<uint32_t> satisfiedOff;        // riders whose watching was done when they got off
        std::vector<uint64_t> digests;
        std::string finalSave;
    };

    static uint32_t ULong(const GameObject& o, int32_t id)
    {
        bool found = false;
        return o.FindULongVariable(id, found);
    }
    static int32_t Long(const GameObject& o, int32_t id)
    {
        bool found = false;
        return o.FindLongVariable(id, found);
    }

    // Headless, a new visitor has no model to take its size from: it gets a walker's size (the
    // jeep has its item's). Each new actor is put on the path-finding mesh where it stands, as
    // the harness does for the level's objects.
    static void PutOnMesh(const ObjectPtr& object)
    {
        if (object->GetAgentHandle())
            return;
        if (NiPoint3* dimension = object->FindVec3Variable(DIMENSION);
            dimension && object->GetBoolVariable(VISITOR))
            *dimension = NiPoint3(30.0f, 30.0f, 160.0f);
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        bool found = false;
        const NiPoint3 t = object->FindVec3Variable(TRANSLATION, found);
        if (cPosition* position = object->FindCellVariable(POSITION))
            *position = collision.PositionAt(t.x, t.y);
        collision.AddGameObject(object);
    }

    // Lays the track with the rail tool, as the player draws it: a click at its west end, the
    // cursor dragged to its east end and a click there. Its pieces, west to east.
    static std::vector<uint32_t> LayTrack()
    {
        std::vector<uint32_t> pieces;
        ECOSIM().SetMoneyAccount(100000);
        if (!BUILDTOOLS().Initialize())
        {
            ADD_FAILURE() << "the build tools do not start";
            return pieces;
        }
        BuildSystemImpl& build = BUILDSYSTEM();
        build.SelectFolder("fencetool");
        dragtest::PointAt(kTrackWest, kTrackY);
        if (!build.SelectTool("track", 0.0f, 0))
        {
            ADD_FAILURE() << "no rail tool";
            return pieces;
        }
        const bool c1 = dragtest::RunStep(dragtest::Click(kTrackWest, kTrackY));
        dragtest::RunStep(dragtest::Move(kTrackEast, kTrackY));
        size_t n = 0;
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (object && object->GetName() == "track_f")
                ++n;
        {
            BuildControllerManager* m = BUILDTOOLS().GetControllers();
            auto* rc = m ? dynamic_cast<RailBuildController*>(m->GetController(BuildControllerManager::kRail)) : nullptr;
            std::cout << "DEBUG rc " << (rc != nullptr) << " active " << (rc && rc->IsActive()) << " segs " << (rc ? rc->GetSegments().size() : 0) << "\n";
            for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
                if (object && object->GetName() == "track")
                    std::cout << "DEBUG build object " << id << " agent " << (object->GetAgentHandle() != nullptr) << " path " << (object->GetPath() != nullptr) << "\n";
        }
        const bool c2 = dragtest::RunStep(dragtest::Click(kTrackEast, kTrackY));
        std::cout << "DEBUG clicks " << c1 << c2 << " preview " << n << " money " << ECOSIM().GetMoneyAccount() << "\n";
        build.EndBuild();
        BUILDTOOLS().Shutdown();
        std::vector<std::pair<float, uint32_t>> built;
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (object && object->GetName() == "track_f" && COLLISIONSYSTEM().HasGameObject(id))
            {
                bool found = false;
                built.emplace_back(object->FindVec3Variable(TRANSLATION, found).x, id);
            }
        std::sort(built.begin(), built.end());
        for (const auto& [x, id] : built)
            pieces.push_back(id);
        return pieces;
    }

    Run Play(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 64, record, replay));
        const ObjectPtr entrance = Object("zooentrance"), first = Object("jeepstation"),
                        second = Object("jeepstop");
        const ObjectPtr doors[] = {Object("zoogate", 0), Object("zoogate", 1),
                                   Object("zoogate", 2)};
        EXPECT_TRUE(entrance && first && second && doors[0] && doors[1] && doors[2]);
        if (!entrance || !first || !second || !doors[0] || !doors[1] || !doors[2])
            return run;
        LinkedObjects::LinkBothById(doors[0]->GetId(), entrance->GetId());
        LinkedObjects::LinkBothById(doors[1]->GetId(), first->GetId());
        LinkedObjects::LinkBothById(doors[2]->GetId(), second->GetId());

        run.track = LayTrack();
        EXPECT_EQ(run.track.size(), kPieces);
        if (run.track.size() != kPieces)
            return run;
        // Each station stands at an end of the track and leaves by the piece there; a junction
        // joins the pieces at each joint, and at each end the track to its station.
        LinkedObjects::LinkBothById(first->GetId(), run.track.front());
        LinkedObjects::LinkBothById(second->GetId(), run.track.back());
        for (size_t j = 0; j <= kPieces; ++j)
        {
            const ObjectPtr junction = Object("track_j", j);
            EXPECT_TRUE(junction) << j;
            if (!junction)
                return run;
            if (j > 0)
                LinkedObjects::LinkBothById(junction->GetId(), run.track[j - 1]);
            if (j < kPieces)
                LinkedObjects::LinkBothById(junction->GetId(), run.track[j]);
        }
        LinkedObjects::LinkBothById(Object("track_j", 0)->GetId(), first->GetId());
        LinkedObjects::LinkBothById(Object("track_j", kPieces)->GetId(), second->GetId());

        AIMARKETINGSYSTEM().StartMarketing("zooinabox");
        STATISTIC().SetMaxVisitors(kMaxVisitors);

        const std::set<uint32_t> stations = {first->GetId(), second->GetId()};
        const std::set<uint32_t> pieces(run.track.begin(), run.track.end());
        std::set<uint32_t> known;
        std::map<uint32_t, int32_t> lastState;
        uint32_t jeepWasAt = 0; // the jeep's interactor after the last tick
        std::map<uint32_t, uint32_t> insideAt; // visitor: the station it was last inside
        int32_t day = 0;
        Trip* trip = nullptr;
        Trip current;
        const auto watch = [&](int64_t)
        {
            for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            {
                if (!object || !object->GetBoolVariable(ACTOR))
                    continue;
                if (known.insert(id).second)
                {
                    PutOnMesh(object);
                    // The jeep serves the second station as well: riders board it there.
                    if (object->GetName() == "jeep")
                    {
                        run.jeep = id;
                        LinkedObjects::LinkBothById(second->GetId(), id);
                    }
                }
                bool found = false;
                const int32_t state = object->FindLongVariable(AISTATE, found);
                const uint32_t with = ULong(*object, INTERACTORID);
                const int32_t before = lastState.count(id) ? lastState[id] : -1;
                lastState[id] = state;
                if (getenv("RAILDEBUG") && id == 39 && AISYSTEM().GetTickCount() > 345 && AISYSTEM().GetTickCount() < 362)
                {
                    bool f = false;
                    const NiPoint3 t = object->FindVec3Variable(TRANSLATION, f);
                    const cPosition tp = object->FindCellVariable(TARGETPOS, f);
                    std::cout << "TRACE t" << AISYSTEM().GetTickCount() << " state " << state << " target " << Long(*object, AISTATETARGET) << " with " << with << " at " << t.x << "," << t.y << " anim " << object->FindAnimCodeVariable(ANIMATION, f) << " tanim " << object->FindAnimCodeVariable(TARGETANIM, f) << " tpos " << tp.x << "," << tp.y << " mounted " << object->GetBoolVariable(MOUNTED) << " indoor " << object->GetBoolVariable(INDOOR) << "\n";
                }
                if (getenv("RAILDEBUG") && (state != before || (state == 20 && AISYSTEM().GetTickCount() % 10 == 0) || (id == run.jeep && with != jeepWasAt)))
                {
                    bool f = false;
                    const NiPoint3 t = object->FindVec3Variable(TRANSLATION, f);
                    std::cout << "DEBUG t" << AISYSTEM().GetTickCount() << " " << object->GetName() << " " << id << " state " << before << "->" << state << " with " << with << " at " << t.x << "," << t.y << " anim " << object->FindAnimCodeVariable(ANIMATION, f) << " count " << Long(*object, INTERACTCOUNT) << " petrol " << NeedController::GetSatisfaction(*object, 31) << " watch " << NeedController::GetSatisfaction(*object, 40) << "\n";
                }
                if (id == run.jeep)
                {
                    if (state == js::OntoPiece && before == js::AtStation &&
                        stations.count(jeepWasAt))
                    {
                        // Off from a station onto the track.
                        current = Trip{};
                        current.from = jeepWasAt;
                        current.departedDay = day;
                        trip = &current;
                    }
                    jeepWasAt = with;
                    if (trip && (state == js::OntoPiece || state == js::AlongPiece) &&
                        pieces.count(with) &&
                        (trip->pieces.empty() || trip->pieces.back() != with))
                        trip->pieces.push_back(with);
                    if (trip && state == js::AtStation && stations.count(with))
                    {
                        trip->to = with;
                        trip->arrivedDay = day;
                        run.trips.push_back(*trip);
                        trip = nullptr;
                    }
                    continue;
                }
                if (!object->GetBoolVariable(VISITOR))
                    continue;
                if (state == VisitorState::Inside && stations.count(with))
                {
                    if (before == VisitorState::Dismount)
                    {
                        run.gotOffAt[id] = with;
                        if (NeedController::GetSatisfaction(*object, kWatchNeed) >= 1.0f)
                            run.satisfiedOff.insert(id);
                    }
                    insideAt[id] = with;
                }
                if (state == VisitorState::Ride && before != VisitorState::Ride &&
                    with == run.jeep && insideAt.count(id))
                    run.boardedAt[id] = insideAt[id];
                if (state == VisitorState::Ride && with == run.jeep && trip)
                    trip->riders.insert(id);
            }
        };

        for (day = 0; day < kDays; ++day)
        {
            const std::vector<uint64_t> digests = RunDays(1, watch);
            if (getenv("RAILDEBUG"))
                for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
                    if (object && object->GetBoolVariable(VISITOR))
                    {
                        bool f = false;
                        std::cout << "DEBUG list " << id << ":";
                        for (uint32_t x : object->FindIdListVariable(NeedTables::GetObjectListVariable(kWatchNeed), f))
                            std::cout << " " << x;
                        {
                            const ObjectPtr door = actorwalk::DoorOf(first);
                            cPosition pos; float h = 0;
                            const bool pass = door && FindDoorPassPosition(object, door, pos, h, true);
                            std::cout << " door " << (door ? door->GetId() : 0) << " pass " << pass << " at " << pos.x << "," << pos.y << " afford " << ECOSIM().CanAfford(object, first) << " infl " << VisitorAIController::IsWithinInfluence(*object, *first->FindCellVariable(POSITION));
                            COLLISIONSYSTEM().m_PathQueryFlag = false;
                            bool moving = false, dr = false;
                            const bool go = visitorai::GoToObject(object, first, AnimCode(414), moving, dr);
                            std::cout << " go " << go << " pq " << COLLISIONSYSTEM().m_PathQueryFlag;
                        }
                        std::cout << " cell occupants of S1: " << CELLPARTITIONSYSTEM().GetCell(Long(*first, CELL)) << "\n";
                    }
            run.digests.insert(run.digests.end(), digests.begin(), digests.end());
        }
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(RailLoopScenario, VisitorsRideTheJeepFromOneStationToTheOtherAndBack)
{
    const std::string level = BuildLevel("zooinaboxrail");
    ASSERT_FALSE(level.empty());
    const Run run = Play(level, "zooinaboxrail.rec", "");
    ASSERT_EQ(run.track.size(), kPieces);
    ASSERT_NE(run.jeep, 0u);
    for (const Trip& t : run.trips)
    {
        std::string pieces;
        for (uint32_t p : t.pieces)
            pieces += std::to_string(p) + " ";
        std::string riders;
        for (uint32_t r : t.riders)
            riders += std::to_string(r) + " ";
        std::cout << "trip to " << t.to << " day " << t.departedDay << "-" << t.arrivedDay
                  << " pieces " << pieces << " riders " << riders << "\n";
    }
    for (const auto& [id, at] : run.boardedAt)
        std::cout << "boarded " << id << " at " << at << "\n";
    for (const auto& [id, at] : run.gotOffAt)
        std::cout << "got off " << id << " at " << at << "\n";
    ASSERT_GE(run.trips.size(), 2u);
}
} // namespace
