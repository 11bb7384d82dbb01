// The zoo in a box grown to the benchmark world (SimulationBench.h) with its populations
// behaving, on one core: the simulation tick, the need controllers and the zoo's eight
// entrances of BM_ZooInABoxTick, with the actors taking their orders from their own state
// machines instead of the random orders of the navigation benchmark. The machines run as the
// AI system runs them, each prototype updating the objects attached to it whose stagger slot
// matches the tick (the visitors think every fifth tick, as the game's data has it).
//   BM_ZooBehaviourTick: the 2,000 visitors and every arrival run "visitorai", the 300 animals
//     "animalai"; the staff still get a random order whenever they stand.
//   BM_ZooAllBehaviourTick: the same with the 100 staff running their trades' machines, each
//     with a home of its own and the animals about it as the candidates of its work.
//   BM_ZooJeepRailTick: the same with ten jeeps carrying passengers round a rail loop of 40
//     pieces and 40 junctions ("jeeprailai"), each leaving from a station of its own.
//   BM_ZooFullTick: the same on the grounds of a working zoo (ZooGrounds): fenced enclosures
//     with hay racks, troughs and animals, plants, litter and the fences' wear, each trade
//     finding its jobs there; every world actor also runs the perception the game's items
//     attach ("objectscan", "interactorlist", and "celllist" for the animals).
//   BM_ZooGrownTick: BM_ZooFullTick in a world that grows with its population (PopulationSquare):
//     every size meets the same actors, enclosures and entrances per cell, so that the cost of
//     one actor can be compared across sizes.
// Counters: "ticks/s"; "s/day", the time of one game day of the calendar (175 ticks); "moving",
// the visitors and staff walking at the end; "visitorai objects", the visitors the machine holds
// (the world's and the arrivals present); "working", the staff at a job at the end; "pieces",
// the track pieces the jeeps drove onto, and "stopped", the jeeps waiting off the track at the
// end; on the zoo's grounds the jobs done by trade ("racks filled", "plants watered", "animals
// treated", "fences mended", "litter picked"); in the grown world "square side", the side of its
// square as a share of the whole world's. A run in which a population never leaves its
// machine's start state, a visitor present is not run by the visitor machine, or a world visitor or
// a jeep leaves the zoo, ends with an error.
#include "game/ai/tests/SimulationBench.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CellListController.h"
#include "game/ai/FenceDecayController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/ObjectScanController.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/JeepRailAIController.h"
#include "game/behaviour/StaffTrades.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace simbench;
using ObjectPtr = std::shared_ptr<GameObject>;
using Clock = std::chrono::steady_clock;

constexpr int32_t kStand = 110;
constexpr NeedCode kNeedWork = NeedCode(53);
constexpr float kHomeRadius = 1500.0f;

bool IsIn(const GameObject& object, int32_t flag)
{
    return object.GetBoolVariable(flag);
}

void Stand(GameObject& object)
{
    if (AnimCode* animation = object.FindAnimCodeVariable(ANIMATION))
        *animation = AnimCode(kStand);
}

// A machine's requested-state variables, so that its changes are carried out.
void StartIn(GameObject& object, int32_t state)
{
    SetVariable(object, "aistate", state);
    SetVariable(object, "aistatetarget", state);
    SetVariable(object, "aistatechange", false);
}

// A plain object of the manager at (x, y) facing the heading, with the flags set.
ObjectPtr Thing(float x, float y, float heading, NiPoint3 size,
                std::initializer_list<const char*> flags)
{
    auto object = std::make_shared<GameObject>();
    object->SetId(GameObjectManager::NewId());
    GAMEOBJECTMANAGER().AddObject(object);
    object->AddVec3Variable("translation", NiPoint3(x, y, 0.0f));
    object->AddVec3Variable("rotation", NiPoint3(0.0f, 0.0f, heading));
    object->AddVec3Variable("dimension", size);
    object->AddPositionVariable("position", COLLISIONSYSTEM().PositionAt(x, y));
    for (const char* flag : flags)
        object->AddBoolVariable(flag, true);
    return object;
}

float SquaredDistance(const GameObject& a, const GameObject& b)
{
    bool found = false;
    const NiPoint3 pa = a.FindVec3Variable(TRANSLATION, found);
    const NiPoint3 pb = b.FindVec3Variable(TRANSLATION, found);
    return (pa.x - pb.x) * (pa.x - pb.x) + (pa.y - pb.y) * (pa.y - pb.y);
}

// Every visitor of the world starts its visit in the machine's start state, standing, with a
// visit longer than any run and no litter or toilet to see to; its other needs are those
// GiveNeeds gave it (once).
void GiveVisitorStates(Game& g)
{
    GiveNeeds(g);
    static bool given = false;
    if (given)
        return;
    given = true;
    const int64_t now = AISYSTEM().GetTickCount();
    for (const ObjectPtr& actor : g.actors)
    {
        GameObject& v = *actor;
        if (!IsIn(v, VISITOR))
            continue;
        StartIn(v, VisitorState::Start);
        SetVariable(v, "durationvisit", int32_t{1000000});
        SetVariable(v, "creationtime", now);
        for (const char* name : {"satgarbage", "sattoilet", "cleanness"})
            SetVariable(v, name, 1.0f);
        SetVariable(v, "injury", 0.0f);
        Stand(v);
    }
}

// Every staff member starts in the machine's start state, outdoors and standing (once).
void GiveStaffStates(Game& g)
{
    GiveNeeds(g);
    static bool given = false;
    if (given)
        return;
    given = true;
    for (const ObjectPtr& actor : g.actors)
    {
        GameObject& s = *actor;
        if (!IsIn(s, STAFF))
            continue;
        StartIn(s, StaffState::Start);
        for (const char* flag :
             {"smoothmode", "runmode", "avoidmode", "waymode", "divemode", "flymode", "indoor"})
            SetVariable(s, flag, false);
        SetVariable(s, "gravitymode", true);
        SetVariable(s, "injury", 0.0f);
        SetVariable(s, "swimdepth", 40.0f);
        SetVariable(s, "interactorid", uint32_t{0});
        Stand(s);
    }
}

// The staff trades in the order in which the staff are shared out among them: staff member i
// is of trade i % kTrades.
enum Trade : size_t
{
    Keeper,
    Gardener,
    Doctor,
    Workman,
    Garbageman,
    Trainer,
    Researcher,
    kTrades
};
// The objects that are jobs for each trade.
using JobPools = std::array<std::vector<ObjectPtr>, kTrades>;

// The areas a run gives the world's actors, which the other benchmarks of the executable would
// meet (the interactor lists search within a visitor's reach and about a staff member's home),
// taken back when the run ends: the visitors get the game's visitors' reach; every staff member
// a home of its own where it stands (a work area of 1,500 and idle walks within 2,000), the wish
// to work and, as its candidates, the objects of its trade's pool (the animals without pools)
// that were within its work area, nearest first, at most ten.
class RunAreas
{
public:
    RunAreas(Game& g, const std::vector<ObjectPtr>& visitors, const std::vector<ObjectPtr>& staff,
             const JobPools* jobs = nullptr)
    {
        for (const ObjectPtr& visitor : visitors)
        {
            const float* reach = visitor->FindFloatVariableByName("influenceradius");
            m_Reach.emplace_back(visitor, reach ? *reach : 0.0f);
            SetVariable(*visitor, "influenceradius", 4000.0f);
        }
        const std::string work = NeedCodes::GetName(kNeedWork);
        for (size_t m = 0; m < staff.size(); ++m)
        {
            const ObjectPtr& member = staff[m];
            GameObject& s = *member;
            const NiPoint3 at = *s.FindVec3Variable(TRANSLATION);
            const ObjectPtr home =
                Thing(at.x + 100.0f, at.y, 0.0f, NiPoint3(100.0f, 60.0f, 150.0f), {"building"});
            SetVariable(*home, "influenceradius", kHomeRadius);
            SetVariable(*home, "maxinfluenceradius", 2000.0f);
            LinkedObjects::LinkBothById(s.GetId(), home->GetId());
            m_Homes.push_back(home);
            std::vector<NeedCode> needs = *s.FindNeedListVariable(NEEDLIST);
            m_Needs.emplace_back(member, needs);
            needs.push_back(kNeedWork);
            SetVariable(s, "needlist", needs);
            SetVariable(s, "sat" + work, 0.0f);
            std::vector<ObjectPtr> near;
            for (const ObjectPtr& job : jobs ? (*jobs)[m % kTrades] : g.animals)
                if (SquaredDistance(*home, *job) <= kHomeRadius * kHomeRadius)
                    near.push_back(job);
            std::sort(near.begin(), near.end(),
                      [&](const ObjectPtr& a, const ObjectPtr& b)
                      { return SquaredDistance(*home, *a) < SquaredDistance(*home, *b); });
            std::vector<uint32_t> ids;
            for (size_t i = 0; i < near.size() && i < 10; ++i)
                ids.push_back(near[i]->GetId());
            SetVariable(s, "list" + work, ids);
        }
    }
    ~RunAreas()
    {
        for (const auto& [visitor, reach] : m_Reach)
            SetVariable(*visitor, "influenceradius", reach);
        for (const auto& [member, needs] : m_Needs)
            SetVariable(*member, "needlist", needs);
        for (const ObjectPtr& home : m_Homes)
        {
            LinkedObjects::RemoveFromPartners(home);
            GAMEOBJECTMANAGER().DestroyObject(home->GetId());
        }
    }
    RunAreas(const RunAreas&) = delete;
    RunAreas& operator=(const RunAreas&) = delete;

private:
    std::vector<std::pair<ObjectPtr, float>> m_Reach;
    std::vector<std::pair<ObjectPtr, std::vector<NeedCode>>> m_Needs;
    std::vector<ObjectPtr> m_Homes;
};

// A machine registered with the AI system under its name, its settings read as at the start,
// with the objects attached; on destruction the objects are detached again.
struct Machine
{
    NiPointer<AIController> controller;
    std::string name;

    Machine(AIController* machine, const std::string& machineName,
            const std::vector<ObjectPtr>& objects)
        : controller(machine), name(machineName)
    {
        AISYSTEM().RegisterController(name, machine);
        controller->ReadBaseSettings();
        controller->LoadSettings();
        for (const ObjectPtr& object : objects)
            controller->AddObject(object->GetId());
    }
    ~Machine() { AISYSTEM().ClearController(name); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
};

// Ten jeeps on a rail loop about the middle of the world: 40 rail pieces on a circle of radius
// 3,000, each facing along the track, with a junction between each two; ten stations outside
// the loop, each with a short rail onto one of its pieces and a jeep at it with two passengers
// aboard and a full tank. The jeeps join the world's actors while the loop exists.
class RailLoop
{
public:
    static constexpr int32_t kPieces = 40;
    static constexpr int32_t kJeeps = 10;

    explicit RailLoop(Game& g) : m_Game(g), m_WorldActors(g.actors.size())
    {
        constexpr float kCentre = 12800.0f, kRadius = 3000.0f;
        constexpr double kTwoPi = 6.283185307179586;
        // At angle a on a circle of radius r, facing along the loop.
        const auto on = [&](double a, float r, NiPoint3 size, std::initializer_list<const char*> f)
        {
            const float x = kCentre + r * static_cast<float>(std::cos(a));
            const float y = kCentre + r * static_cast<float>(std::sin(a));
            // A heading h faces (cos h, -sin h): the tangent (-sin a, cos a).
            const float heading = static_cast<float>(-(a + kTwoPi / 4.0));
            m_Track.push_back(Thing(x, y, heading, size, f));
            return m_Track.back();
        };
        const NiPoint3 pieceSize(220.0f, 100.0f, 50.0f), jointSize(60.0f, 100.0f, 50.0f);
        std::vector<ObjectPtr> pieces, junctions;
        for (int32_t i = 0; i < kPieces; ++i)
        {
            const double a = kTwoPi * i / kPieces;
            pieces.push_back(on(a, kRadius, pieceSize, {"rail", "fence"}));
            junctions.push_back(on(a + kTwoPi / (2 * kPieces), kRadius, jointSize, {"jamb"}));
        }
        for (int32_t i = 0; i < kPieces; ++i)
        {
            LinkedObjects::LinkBothById(pieces[i]->GetId(), junctions[i]->GetId());
            LinkedObjects::LinkBothById(pieces[(i + 1) % kPieces]->GetId(), junctions[i]->GetId());
        }
        for (int32_t i = 0; i < kJeeps; ++i)
        {
            const int32_t at = i * kPieces / kJeeps;
            const double a = kTwoPi * at / kPieces;
            const ObjectPtr stub = on(a, kRadius + 200.0f, pieceSize, {"rail", "fence"});
            const ObjectPtr station = on(a, kRadius + 400.0f, pieceSize, {"station"});
            LinkedObjects::LinkBothById(station->GetId(), stub->GetId());
            LinkedObjects::LinkBothById(stub->GetId(), pieces[at]->GetId());
            const NiPoint3 stop = *station->FindVec3Variable(TRANSLATION);
            const ObjectPtr jeep = Place("railjeep", "animals", stop.x, stop.y, 30.0f, 30.0f);
            GameObject& j = *jeep;
            StartIn(j, JeepRailState::Start);
            SetVariable(j, "indoor", true);
            SetVariable(j, "interactorid", static_cast<uint32_t>(station->GetId()));
            SetVariable(j, "interactcount", int32_t{2});
            SetVariable(j, "satpetrol", 1.0f);
            SetVariable(j, "influenceradius", 1500.0f);
            Stand(j);
            m_Jeeps.push_back(jeep);
            m_Game.actors.push_back(jeep);
        }
        m_Seen.resize(m_Jeeps.size(), 0);
    }

    ~RailLoop()
    {
        m_Game.actors.resize(m_WorldActors);
        for (const ObjectPtr& jeep : m_Jeeps)
            BuildTools::DeleteObject(jeep->GetId(), false);
        for (const ObjectPtr& object : m_Track)
            GAMEOBJECTMANAGER().DestroyObject(object->GetId());
    }
    RailLoop(const RailLoop&) = delete;
    RailLoop& operator=(const RailLoop&) = delete;

    const std::vector<ObjectPtr>& Jeeps() const { return m_Jeeps; }

    // After a tick: the pieces newly driven onto and the jeeps stopped off the track (waiting
    // outside for a task); false when a jeep is gone: it would be navigated after its deletion.
    bool Watch(int64_t& pieces, int64_t& stopped)
    {
        stopped = 0;
        for (size_t i = 0; i < m_Jeeps.size(); ++i)
        {
            GameObject& j = *m_Jeeps[i];
            if (!GAMEOBJECTMANAGER().HasObject(j.GetId()))
                return false;
            const int32_t state = GetAIState(j);
            stopped += state == JeepRailState::Idle ? 1 : 0;
            bool found = false;
            const uint32_t at = j.FindULongVariable(INTERACTORID, found);
            if (state == JeepRailState::OntoPiece && at != m_Seen[i])
            {
                m_Seen[i] = at;
                ++pieces;
            }
        }
        return true;
    }

private:
    Game& m_Game;
    size_t m_WorldActors;
    std::vector<ObjectPtr> m_Track;
    std::vector<ObjectPtr> m_Jeeps;
    std::vector<uint32_t> m_Seen;
};

// The grounds of a working zoo about the staff: the staff are shared out in groups of one of
// each trade, and each group gets a block of the zoo where its keeper stood (kept off the map's
// edge). The group stands in a row with their homes. North of them is an enclosure of 600 x 600
// fenced on four sides: three wooden fence pieces a side between posts, two pieces of the south
// side left out as the way in, the post between them standing loose. Inside are a hay rack, a
// trough and four of the world's animals moved in, one of them injured (the animals and the
// fence pieces get the interaction sides a staff member works at). South of the row are four
// plants (tulips and roses) on dry ground and six pieces of litter. Every object of the grounds
// is filed in its partition cell, where the scans find it. The fences wear ("fencedecay", run
// as the AI system runs it); the hay racks start half empty. The pools give each trade its
// jobs: the hay racks to the keepers, the plants to the gardeners, the fence pieces to the
// workmen, the litter to the garbage men, the enclosures' animals to the doctors, trainers and
// researchers. The grounds' objects go when the object goes; the staff and animals stay where
// they were moved to.
class ZooGrounds
{
public:
    static constexpr float kHalfSide = 300.0f, kPiece = 200.0f;
    static constexpr int32_t kAnimalsPerEnclosure = 4, kPlants = 4, kLitter = 6;

    ZooGrounds(Game& g, const std::vector<ObjectPtr>& staff)
    {
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        // Every object of the grounds stands in its partition cell, where the object scans
        // find it.
        const auto put =
            [&](const char* item, const char* folder, float x, float y, float dx, float dy)
        {
            const ObjectPtr o = Place(item, folder, x, y, dx, dy);
            const int32_t cell = WORLD().GetCellIndexAt(x, y);
            if (int32_t* at = o->FindIntVariable(CELL))
                *at = cell;
            CELLPARTITIONSYSTEM().AddOccupant(cell, o->GetId());
            m_Objects.push_back(o);
            return o;
        };
        const auto obstacle =
            [&](const char* item, const char* folder, float x, float y, float dx, float dy)
        {
            const ObjectPtr o = put(item, folder, x, y, dx, dy);
            collision.FixObject(o);
            return o;
        };
        size_t animal = 0;
        for (size_t first = 0; first < staff.size(); first += kTrades)
        {
            const NiPoint3 at = *staff[first]->FindVec3Variable(TRANSLATION);
            const float cx = std::clamp(at.x, 1500.0f, 24100.0f);
            const float cy = std::clamp(at.y, 1500.0f, 23700.0f);
            // The group in a row, 200 apart.
            for (size_t t = 0; t < kTrades && first + t < staff.size(); ++t)
                MoveActor(staff[first + t], cx - 600.0f + 200.0f * static_cast<float>(t), cy);
            // The enclosure: posts every 200, pieces between them, linked both ways.
            const float ex = cx, ey = cy + 800.0f;
            std::vector<ObjectPtr> posts;
            for (int32_t side = 0; side < 4; ++side)
                for (int32_t k = 0; k < 3; ++k)
                {
                    // Clockwise from the south-west corner: south, east, north, west.
                    const float along = -kHalfSide + kPiece * static_cast<float>(k);
                    const float px[] = {ex + along, ex + kHalfSide, ex - along, ex - kHalfSide};
                    const float py[] = {ey - kHalfSide, ey + along, ey + kHalfSide, ey - along};
                    // The post in the way in stands loose.
                    const bool loose = side == 0 && k == 1;
                    posts.push_back(
                        loose ? put("wood_j", "fence", px[side], py[side], 20.0f, 20.0f)
                              : obstacle("wood_j", "fence", px[side], py[side], 20.0f, 20.0f));
                }
            for (size_t p = 0; p < posts.size(); ++p)
            {
                if (p <= 1) // the way in: two pieces of the south side
                    continue;
                const ObjectPtr& a = posts[p];
                const ObjectPtr& b = posts[(p + 1) % posts.size()];
                const NiPoint3 pa = *a->FindVec3Variable(TRANSLATION);
                const NiPoint3 pb = *b->FindVec3Variable(TRANSLATION);
                const bool across = pa.y == pb.y;
                const ObjectPtr piece =
                    obstacle("wood_f", "fence", (pa.x + pb.x) / 2.0f, (pa.y + pb.y) / 2.0f,
                             across ? kPiece : 20.0f, across ? 20.0f : kPiece);
                LinkedObjects::LinkBothById(piece->GetId(), a->GetId());
                LinkedObjects::LinkBothById(piece->GetId(), b->GetId());
                SetVariable(*piece, "decay", 0.15f * static_cast<float>((p + first) % 5));
                // A workman mends a piece from whichever side he can reach.
                for (const char* side :
                     {"interactorfront", "interactorright", "interactorback", "interactorleft"})
                    SetVariable(*piece, side, true);
                m_Jobs[Workman].push_back(piece);
            }
            const ObjectPtr rack =
                obstacle("hayrack", "buildings", ex - 150.0f, ey + 200.0f, 60.0f, 30.0f);
            SetVariable(*rack, "decay", 0.5f);
            m_Jobs[Keeper].push_back(rack);
            obstacle("trough", "buildings", ex + 150.0f, ey + 200.0f, 60.0f, 30.0f);
            for (int32_t n = 0; n < kAnimalsPerEnclosure && animal < g.animals.size();
                 ++n, ++animal)
            {
                const ObjectPtr& a = g.animals[animal];
                MoveActor(a, ex - 100.0f + 200.0f * static_cast<float>(n % 2),
                          ey - 100.0f + 200.0f * static_cast<float>(n / 2));
                SetVariable(*a, "injury", n == 0 ? 0.4f : 0.0f);
                SetVariable(*a, "interactorfront", true);
                for (Trade t : {Doctor, Trainer, Researcher})
                    m_Jobs[t].push_back(a);
            }
            // South of the row: plants on dry ground, and litter.
            for (int32_t n = 0; n < kPlants; ++n)
            {
                const float x = cx - 450.0f + 300.0f * static_cast<float>(n), y = cy - 400.0f;
                const ObjectPtr plant = put(n % 2 ? "rose" : "tulip", "plant", x, y, 30.0f, 30.0f);
                if (GroundCell* ground = Ground(WORLD().GetCellIndexAt(x, y)))
                    ground->irrigation = 0.0f;
                m_Jobs[Gardener].push_back(plant);
            }
            for (int32_t n = 0; n < kLitter; ++n)
            {
                const ObjectPtr litter = put("litter", "special", cx + g.Coordinate(-900, 900),
                                             cy - g.Coordinate(500, 1000), 20.0f, 20.0f);
                SetVariable(*litter, "decay", 1.0f);
                m_Jobs[Garbageman].push_back(litter);
            }
        }
        for (const std::vector<ObjectPtr>& pool : m_Jobs)
            for (const ObjectPtr& job : pool)
                m_Last.push_back(Condition(*job));
    }

    ~ZooGrounds()
    {
        for (const ObjectPtr& object : m_Objects)
        {
            bool found = false;
            CELLPARTITIONSYSTEM().RemoveOccupant(object->FindIntVariable(CELL, found),
                                                 object->GetId());
            if (GAMEOBJECTMANAGER().HasObject(object->GetId()))
            {
                LinkedObjects::RemoveFromPartners(object);
                GAMEOBJECTMANAGER().DestroyObject(object->GetId());
            }
        }
    }
    ZooGrounds(const ZooGrounds&) = delete;
    ZooGrounds& operator=(const ZooGrounds&) = delete;

    const JobPools& Jobs() const { return m_Jobs; }

    // After a tick: the jobs done since the last one, by trade (a hay rack filled, a plant's
    // ground watered, an animal's injury treated, a fence piece mended, a piece of litter
    // picked up; the trainers' and researchers' work leaves nothing seen here).
    void Watch()
    {
        size_t i = 0;
        for (size_t t = 0; t < kTrades; ++t)
            for (const ObjectPtr& job : m_Jobs[t])
            {
                const float now = Condition(*job);
                // The condition falls as the job is done (the litter's to -1 when it is gone).
                if (now < m_Last[i] && (t != Trainer && t != Researcher))
                    ++m_Done[t];
                m_Last[i++] = now;
            }
    }

    void Report(benchmark::State& state) const
    {
        const char* names[] = {"racks filled", "plants watered", "animals treated", "fences mended",
                               "litter picked"};
        for (size_t t = Keeper; t <= Garbageman; ++t)
            state.counters[names[t]] = benchmark::Counter(static_cast<double>(m_Done[t]));
    }

private:
    static GroundCell* Ground(int32_t cell)
    {
        std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
        return cell >= 0 && static_cast<size_t>(cell) < cells.size()
                   ? &cells[static_cast<size_t>(cell)]
                   : nullptr;
    }

    // What a job of the object's kind lowers: a rack's, fence's or litter's DECAY (-1 once the
    // litter is gone), a plant's dryness, an animal's INJURY.
    static float Condition(const GameObject& job)
    {
        if (!GAMEOBJECTMANAGER().HasObject(job.GetId()))
            return -1.0f;
        bool found = false;
        if (job.GetBoolVariable(PLANT))
        {
            const GroundCell* ground = Ground(job.FindIntVariable(CELL, found));
            return ground ? 1.0f - ground->irrigation : 0.0f;
        }
        if (job.GetBoolVariable(ANIMAL))
            return job.FindFloatVariable(INJURY, found);
        return job.FindFloatVariable(DECAY, found);
    }

    std::vector<ObjectPtr> m_Objects;
    JobPools m_Jobs;
    std::vector<float> m_Last;
    std::array<int64_t, kTrades> m_Done{};
};

// The candidate lists of an actor's needs that objects serve, as the game's data types give
// them (the entries, their values and the cursor), for the interactor lists to keep; the lists
// it has already stay.
void GiveCandidateLists(GameObject& actor)
{
    const std::vector<NeedCode>* needs = actor.FindNeedListVariable(NEEDLIST);
    if (!needs)
        return;
    for (const NeedCode code : *needs)
    {
        if (!NeedCodes::HasObjectList(code))
            continue;
        const std::string list = "list" + NeedCodes::GetName(code);
        if (!actor.HasULongVectorVariableByName(list))
            actor.AddULongVectorVariable(list, {});
        if (!actor.HasFloatVectorVariableByName(list + "value"))
            actor.AddFloatVectorVariable(list + "value", {});
        if (!actor.HasULongVariableByName(list + "pos"))
            actor.AddULongVariable(list + "pos", 0);
    }
}

// The population of a run drawn together into a square about the middle of the benchmark world
// whose area grows with the population: every size meets the same number of visitors, animals,
// staff (and so enclosures, plants and litter) per cell, and the same rocks, gates and fountains
// per cell, which stay where the setup put them, spread evenly over the whole world. The square
// is the whole world at 4,000 visitors (the density of BM_ZooFullTick at that size) and half its
// side at 1,000: each actor, and each entrance of the zoo, that the setup put at p is moved to
// c + f (p - c), c the middle of the world and f = sqrt(visitors / 4,000). The world itself is
// made once per process for every benchmark of the executable, hence the square in it. The ten
// jeeps on their loop and the 200 arrivals that stay are the same at every size. The actors go
// back to where they started when the object goes.
class PopulationSquare
{
public:
    static constexpr int32_t kWholeWorld = 4000;

    explicit PopulationSquare(const Game& g)
        : m_Scale(std::sqrt(static_cast<float>(Scaled(2000)) / static_cast<float>(kWholeWorld)))
    {
        if (!Fits() || m_Scale == 1.0f)
            return;
        for (const ObjectPtr& actor : g.actors)
        {
            const NiPoint3 at = *actor->FindVec3Variable(TRANSLATION);
            m_Start.push_back({actor, at.x, at.y});
            MoveActor(actor, Squeezed(at.x), Squeezed(at.y));
        }
    }
    ~PopulationSquare()
    {
        for (const Start& start : m_Start)
            MoveActor(start.actor, start.x, start.y);
    }
    PopulationSquare(const PopulationSquare&) = delete;
    PopulationSquare& operator=(const PopulationSquare&) = delete;

    // Whether the population fits into the world at this density.
    bool Fits() const { return m_Scale <= 1.0f; }
    // The side of the square as a share of the world's.
    float Scale() const { return m_Scale; }

    // The zoo's entrances made since the object of id `last` was made, moved into the square.
    void MoveEntrances(uint32_t last) const
    {
        for (uint32_t id = last + 1; id <= GameObjectManager::GetMaxId(); ++id)
        {
            ObjectPtr object;
            if (!GAMEOBJECTMANAGER().GetObjectPtr(id, object) || !object ||
                object->GetName() != "zooentrance")
                continue;
            if (NiPoint3* at = object->FindVec3Variable(TRANSLATION))
                *at = NiPoint3(Squeezed(at->x), Squeezed(at->y), at->z);
        }
    }

private:
    // The middle of the span in which the setup places everything.
    static constexpr float kCentre = 12800.0f;

    float Squeezed(float v) const { return kCentre + m_Scale * (v - kCentre); }

    struct Start
    {
        ObjectPtr actor;
        float x, y;
    };
    float m_Scale;
    std::vector<Start> m_Start;
};

enum class Populations
{
    VisitorsAndAnimals,
    All,
    AllWithJeeps,
    // AllWithJeeps on the zoo's grounds.
    FullZoo
};

// A run of the populations; with `grown` in the square of PopulationSquare.
void RunZoo(benchmark::State& state, Populations populations, bool grown = false)
{
    Game& g = SetUpGame();
    GiveVisitorStates(g);
    GiveAnimalStates(g);
    const bool staffBehave = populations != Populations::VisitorsAndAnimals;
    std::unique_ptr<PopulationSquare> square;
    if (grown)
    {
        square = std::make_unique<PopulationSquare>(g);
        if (!square->Fits())
        {
            state.SkipWithError("more visitors than the grown world holds at its density");
            return;
        }
    }
    if (staffBehave)
        GiveStaffStates(g);

    std::vector<ObjectPtr> visitors, staff;
    for (const ObjectPtr& actor : g.actors)
        if (IsIn(*actor, VISITOR))
            visitors.push_back(actor);
        else if (IsIn(*actor, STAFF))
            staff.push_back(actor);
    const bool grounds = populations == Populations::FullZoo;
    std::unique_ptr<ZooGrounds> zooGrounds;
    if (grounds)
        zooGrounds = std::make_unique<ZooGrounds>(g, staff);
    const RunAreas areas(g, visitors, staffBehave ? staff : std::vector<ObjectPtr>{},
                         zooGrounds ? &zooGrounds->Jobs() : nullptr);
    Behaving behaving;
    for (const ObjectPtr& actor : visitors)
        behaving.insert(actor.get());
    for (const ObjectPtr& animal : g.animals)
        behaving.insert(animal.get());

    std::vector<std::unique_ptr<Machine>> machines;
    machines.push_back(std::make_unique<Machine>(new VisitorAIController, "visitorai", visitors));
    machines.push_back(std::make_unique<Machine>(new AnimalAIController, "animalai", g.animals));
    if (staffBehave)
    {
        // The seven trades in turn (the order of Trade).
        const struct
        {
            const char* name;
            AIController* (*make)();
        } trades[] = {
            {"keeperai", [] { return static_cast<AIController*>(new KeeperAIController); }},
            {"gardenerai", [] { return static_cast<AIController*>(new GardenerAIController); }},
            {"doctorai", [] { return static_cast<AIController*>(new DoctorAIController); }},
            {"workmanai", [] { return static_cast<AIController*>(new WorkmanAIController); }},
            {"garbagemanai", [] { return static_cast<AIController*>(new GarbagemanAIController); }},
            {"trainerai", [] { return static_cast<AIController*>(new TrainerAIController); }},
            {"researcherai", [] { return static_cast<AIController*>(new ResearcherAIController); }},
        };
        static_assert(sizeof(trades) / sizeof(trades[0]) == kTrades);
        for (size_t t = 0; t < kTrades; ++t)
        {
            std::vector<ObjectPtr> members;
            for (size_t i = t; i < staff.size(); i += kTrades)
                members.push_back(staff[i]);
            machines.push_back(
                std::make_unique<Machine>(trades[t].make(), trades[t].name, members));
        }
        for (const ObjectPtr& member : staff)
            behaving.insert(member.get());
    }
    if (zooGrounds)
    {
        machines.push_back(std::make_unique<Machine>(new FenceDecayController, "fencedecay",
                                                     zooGrounds->Jobs()[Workman]));
        // The perception the game's items attach: every visitor, animal and staff member
        // scans for objects and keeps its candidate lists, the animals their ground cells too.
        std::vector<ObjectPtr> perceiving = visitors;
        perceiving.insert(perceiving.end(), g.animals.begin(), g.animals.end());
        perceiving.insert(perceiving.end(), staff.begin(), staff.end());
        for (const ObjectPtr& actor : perceiving)
            GiveCandidateLists(*actor);
        machines.push_back(
            std::make_unique<Machine>(new ObjectScanController, "objectscan", perceiving));
        machines.push_back(
            std::make_unique<Machine>(new InteractorListController, "interactorlist", perceiving));
        machines.push_back(
            std::make_unique<Machine>(new CellListController, "celllist", g.animals));
    }
    std::unique_ptr<RailLoop> rail;
    if (populations == Populations::AllWithJeeps || populations == Populations::FullZoo)
    {
        rail = std::make_unique<RailLoop>(g);
        for (const ObjectPtr& jeep : rail->Jeeps())
            behaving.insert(jeep.get());
        machines.push_back(
            std::make_unique<Machine>(new JeepRailAIController, "jeeprailai", rail->Jeeps()));
    }

    {
        // The simulation's controllers and the entrances go before the machines: a visitor that
        // arrives is attached to the visitor machine by its item's controller list.
        SimulationControllers simulation;
        NeedControllers needs;
        const uint32_t beforeEntrances = GameObjectManager::GetMaxId();
        ZooEntrances zoo(g, &behaving);
        if (square)
            square->MoveEntrances(beforeEntrances);
        if (!zoo.IsOpen())
        {
            state.SkipWithError("no entrance item");
            return;
        }
        std::vector<uint32_t> visitorIds;
        visitorIds.reserve(visitors.size());
        for (const ObjectPtr& visitor : visitors)
            visitorIds.push_back(visitor->GetId());
        int64_t orders = 0, pieces = 0, stopped = 0;
        bool kept = true;
        const Clock::time_point start = Clock::now();
        const int64_t allocations = Allocations();
        for (auto _ : state)
        {
            zoo.Tick();
            orders += SimulationTick(g, simulation, &behaving);
            needs.Tick(g);
            for (const std::unique_ptr<Machine>& machine : machines)
                machine->controller->Update();
            // The world's visitors stay for longer than any run: one that left would be
            // navigated after its deletion. (Asked by the ids taken before the run, which
            // never change: reading them from the visitors would cost the watch a cache miss
            // per visitor, which a game does not have.)
            for (const uint32_t id : visitorIds)
                kept = kept && GAMEOBJECTMANAGER().HasObject(id);
            if (rail)
                kept = kept && rail->Watch(pieces, stopped);
            if (zooGrounds)
                zooGrounds->Watch();
            if (!kept)
                break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const int64_t allocated = Allocations() - allocations;
        if (!kept)
        {
            state.SkipWithError(rail ? "a world visitor or a jeep left the zoo"
                                     : "a world visitor left the zoo");
            return;
        }
        // Each population left its machine's start: the machines give the orders now.
        const auto started = [](const std::vector<ObjectPtr>& actors)
        {
            return std::any_of(actors.begin(), actors.end(),
                               [](const ObjectPtr& a) { return GetAIState(*a) > AIStates::Start; });
        };
        int64_t moving = 0;
        for (const std::vector<ObjectPtr>* actors : {&visitors, &staff})
            for (const ObjectPtr& actor : *actors)
                moving += IsNavigating(actor) ? 1 : 0;
        if (!started(visitors) || !started(g.animals) || (staffBehave && !started(staff)) ||
            (rail && !started(rail->Jeeps())))
        {
            state.SkipWithError("a population stayed in its machine's start state");
            return;
        }
        // Every visitor present, the arrivals too, is run by the visitor machine.
        const uint32_t attached = machines.front()->controller->GetObjectCount();
        if (attached != visitors.size() + zoo.Present())
        {
            state.SkipWithError("a visitor present is not run by the visitor machine");
            return;
        }
        Report(state, orders, allocated);
        const double ticks = static_cast<double>(state.iterations());
        // The calendar's day, as the entrances set it.
        const double day = static_cast<double>(GLOBALDATE().GetTicksPerDay());
        state.counters["s/day"] = benchmark::Counter(ticks > 0.0 ? seconds / ticks * day : 0.0);
        state.counters["moving"] = benchmark::Counter(static_cast<double>(moving));
        state.counters["arrivals"] = benchmark::Counter(static_cast<double>(zoo.Arrived()));
        if (staffBehave)
        {
            int64_t working = 0;
            for (const ObjectPtr& member : staff)
                working += GetAIState(*member) == StaffState::Work ? 1 : 0;
            state.counters["working"] = benchmark::Counter(static_cast<double>(working));
        }
        if (zooGrounds)
            zooGrounds->Report(state);
        state.counters["visitorai objects"] = benchmark::Counter(static_cast<double>(attached));
        if (square)
            state.counters["square side"] = benchmark::Counter(square->Scale());
        if (rail)
        {
            state.counters["pieces"] = benchmark::Counter(static_cast<double>(pieces));
            state.counters["stopped"] = benchmark::Counter(static_cast<double>(stopped));
        }
    }
}

void BM_ZooBehaviourTick(benchmark::State& state)
{
    RunZoo(state, Populations::VisitorsAndAnimals);
}
BENCHMARK(BM_ZooBehaviourTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_ZooAllBehaviourTick(benchmark::State& state)
{
    RunZoo(state, Populations::All);
}
BENCHMARK(BM_ZooAllBehaviourTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_ZooJeepRailTick(benchmark::State& state)
{
    RunZoo(state, Populations::AllWithJeeps);
}
BENCHMARK(BM_ZooJeepRailTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_ZooFullTick(benchmark::State& state)
{
    RunZoo(state, Populations::FullZoo);
}
BENCHMARK(BM_ZooFullTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_ZooGrownTick(benchmark::State& state)
{
    RunZoo(state, Populations::FullZoo, true);
}
BENCHMARK(BM_ZooGrownTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);
} // namespace
