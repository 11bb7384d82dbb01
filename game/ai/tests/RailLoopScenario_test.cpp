// Scenario "zooinaboxrail": the zoo in a box with a jeep rail, run headless for five game days.
// The track between the two stations is laid with the rail tool as the player lays it; the
// scenario puts a junction at each end and at each joint of its pieces and links the stations,
// their doors and the junctions, which the level tool cannot. The first station's rail home puts
// a jeep on the track, and the scenario lets it serve the second station as well. Visitors who
// want to watch walk into the first station, board the waiting jeep and ride while it drives
// piece by piece to the second, where it refuels and lets them off. The next morning the riders
// want to ride again: they board at the second station and ride back. A replay of the recorded
// events gives the same digests and final save.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/JeepRailAIController.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/construction/tests/DragScript.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
namespace js = JeepRailState;

constexpr int32_t kRailLoopScenarioDays = 5;
// The morning after they got off at the second station, riders want to watch again.
constexpr float kWatchAgain = 0.5f;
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
    // One visitor's ride: the station it was inside when it mounted and the one it got off into
    // (0 while it rides), the day it got off, whether it had watched its fill by then and
    // whether its wish to watch has been brought back since.
    struct Ride
    {
        uint32_t visitor = 0, boardedAt = 0, gotOffAt = 0;
        int32_t gotOffDay = 0;
        bool satisfied = false, wishedAgain = false;
    };
    struct Run
    {
        std::vector<uint32_t> track; // the pieces, west to east
        uint32_t jeep = 0;
        std::vector<Trip> trips;
        std::vector<Ride> rides;
        std::vector<uint64_t> digests;
        std::string finalSave;
    };

    static uint32_t ULong(const GameObject& o, int32_t id)
    {
        bool found = false;
        return o.FindULongVariable(id, found);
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
        dragtest::Run({dragtest::Click(kTrackWest, kTrackY), dragtest::Move(kTrackEast, kTrackY),
                       dragtest::Click(kTrackEast, kTrackY)});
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
        uint32_t jeepWasAt = 0;                // the jeep's interactor after the last tick
        std::map<uint32_t, uint32_t> insideAt; // visitor: the station it was last inside
        int32_t day = 0;
        std::optional<Trip> trip; // the trip under way
        const auto watch = [&](int64_t)
        {
            for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            {
                if (!object || !object->GetBoolVariable(ACTOR))
                    continue;
                if (known.insert(id).second)
                {
                    PutOnMesh(object, object->GetBoolVariable(VISITOR));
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
                if (id == run.jeep)
                {
                    if (state == js::OntoPiece && before == js::AtStation &&
                        stations.count(jeepWasAt))
                    {
                        // Off from a station onto the track.
                        trip = Trip{};
                        trip->from = jeepWasAt;
                        trip->departedDay = day;
                    }
                    jeepWasAt = with;
                    if (trip && (state == js::OntoPiece || state == js::AlongPiece) &&
                        pieces.count(with) && (trip->pieces.empty() || trip->pieces.back() != with))
                        trip->pieces.push_back(with);
                    if (trip && state == js::AtStation && stations.count(with))
                    {
                        trip->to = with;
                        trip->arrivedDay = day;
                        run.trips.push_back(*trip);
                        trip.reset();
                    }
                    continue;
                }
                if (!object->GetBoolVariable(VISITOR))
                    continue;
                if (state == VisitorState::Ride && before != VisitorState::Ride && with == run.jeep)
                {
                    // Mounted: it boarded at the station it was inside.
                    const auto inside = insideAt.find(id);
                    run.rides.push_back({id, inside == insideAt.end() ? 0 : inside->second});
                }
                if (state == VisitorState::Ride && with == run.jeep && trip)
                    trip->riders.insert(id);
                Ride* ride = nullptr;
                for (Ride& r : run.rides)
                    if (r.visitor == id && r.gotOffAt == 0)
                        ride = &r;
                if (ride && state == VisitorState::Dismount && before == VisitorState::Ride)
                    ride->satisfied = NeedController::GetSatisfaction(*object, kWatchNeed) >= 1.0f;
                if (state == VisitorState::Inside && stations.count(with))
                {
                    if (ride && before == VisitorState::Dismount)
                    {
                        ride->gotOffAt = with;
                        ride->gotOffDay = day;
                    }
                    insideAt[id] = with;
                }
            }
        };

        for (day = 0; day < kRailLoopScenarioDays; ++day)
        {
            // The morning after they got off at the second station, the riders want to ride
            // once more: their wish to watch comes back. Keyed to the day of their ride, not to
            // a fixed day, so that the hour the first trip arrives does not decide whether they
            // get it.
            for (Ride& r : run.rides)
                if (const ObjectPtr rider = GAMEOBJECTMANAGER().FindObject(r.visitor);
                    rider && !r.wishedAgain && r.gotOffAt == second->GetId() && r.gotOffDay < day)
                {
                    r.wishedAgain = true;
                    if (float* watching = rider->FindFloatVariable(
                            NeedTables::GetSatisfactionVariable(kWatchNeed)))
                        *watching = kWatchAgain;
                }
            const std::vector<uint64_t> digests = RunDays(1, watch);
            run.digests.insert(run.digests.end(), digests.begin(), digests.end());
        }
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(RailLoopScenario, VisitorsRideTheJeepToTheOtherStationAndBackOnTheNextTrip)
{
    const std::string level = BuildLevel("zooinaboxrail");
    ASSERT_FALSE(level.empty());
    const Run run = Play(level, "zooinaboxrail.rec", "");
    ASSERT_EQ(run.track.size(), kPieces);
    const ObjectPtr first = Object("jeepstation"), second = Object("jeepstop");
    ASSERT_TRUE(first && second);
    // The rail home put one jeep on the track, which still stands in service.
    ASSERT_NE(run.jeep, 0u);
    const ObjectPtr jeep = GAMEOBJECTMANAGER().FindObject(run.jeep);
    ASSERT_TRUE(jeep);
    EXPECT_EQ(LinkedObjects::FindFirst(first, VEHICLE, 0), run.jeep);
    EXPECT_EQ(LinkedObjects::Count(first, VEHICLE), 1);

    // Two trips in a row on two game days: out from the first station to the second, piece by
    // piece past the station's own piece, and back, the second station's piece first.
    ASSERT_GE(run.trips.size(), 2u);
    const Trip& out = run.trips[0];
    const Trip& back = run.trips[1];
    EXPECT_EQ(out.from, first->GetId());
    EXPECT_EQ(out.to, second->GetId());
    EXPECT_EQ(back.from, second->GetId());
    EXPECT_EQ(back.to, first->GetId());
    const std::vector<uint32_t>& t = run.track;
    EXPECT_EQ(out.pieces, std::vector<uint32_t>(t.begin() + 1, t.end()));
    EXPECT_EQ(back.pieces, std::vector<uint32_t>(t.rbegin() + 1, t.rend()));
    EXPECT_LT(out.arrivedDay, back.departedDay);

    // Each trip carried visitors; every one of them boarded at the station the trip left,
    // watched its fill on the way and got off at the station the trip reached.
    for (const Trip* trip : {&out, &back})
    {
        SCOPED_TRACE(trip == &out ? "out" : "back");
        EXPECT_FALSE(trip->riders.empty());
        for (const uint32_t rider : trip->riders)
        {
            const auto ride = std::find_if(run.rides.begin(), run.rides.end(),
                                           [&](const Ride& r) {
                                               return r.visitor == rider &&
                                                      r.boardedAt == trip->from &&
                                                      r.gotOffAt == trip->to;
                                           });
            ASSERT_TRUE(ride != run.rides.end()) << rider;
            EXPECT_TRUE(ride->satisfied) << rider;
        }
    }

    const Run replayed = Play(level, "", "zooinaboxrail.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
