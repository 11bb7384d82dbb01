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
// Counters: "ticks/s"; "s/day", the time of one game day of the calendar (175 ticks); "moving",
// the visitors and staff walking at the end; "visitorai objects", the visitors the machine holds
// (the world's and the arrivals present); "working", the staff at a job at the end; "pieces",
// the track pieces the jeeps drove onto, and "stopped", the jeeps waiting off the track at the
// end. A run in which a population never leaves its machine's start state, a visitor present is
// not run by the visitor machine, or a world visitor or a jeep leaves the zoo, ends with an
// error.
#include "game/ai/tests/SimulationBench.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedCodes.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/JeepRailAIController.h"
#include "game/behaviour/StaffTrades.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The areas a run gives the world's actors, which the other benchmarks of the executable would
// meet (the interactor lists search within a visitor's reach and about a staff member's home),
// taken back when the run ends: the visitors get the game's visitors' reach; every staff member
// a home of its own where it stands (a work area of 1,500 and idle walks within 2,000), the wish
// to work and, as its candidates, the animals that were within its work area, nearest first, at
// most ten.
class RunAreas
{
public:
    RunAreas(Game& g, const std::vector<ObjectPtr>& visitors, const std::vector<ObjectPtr>& staff)
    {
        for (const ObjectPtr& visitor : visitors)
        {
            const float* reach = visitor->FindFloatVariableByName("influenceradius");
            m_Reach.emplace_back(visitor, reach ? *reach : 0.0f);
            SetVariable(*visitor, "influenceradius", 4000.0f);
        }
        const std::string work = NeedCodes::GetName(kNeedWork);
        for (const ObjectPtr& member : staff)
        {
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
            for (const ObjectPtr& animal : g.animals)
                if (SquaredDistance(*home, *animal) <= kHomeRadius * kHomeRadius)
                    near.push_back(animal);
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

enum class Populations
{
    VisitorsAndAnimals,
    All,
    AllWithJeeps
};

void RunZoo(benchmark::State& state, Populations populations)
{
    Game& g = SetUpGame();
    GiveVisitorStates(g);
    GiveAnimalStates(g);
    const bool staffBehave = populations != Populations::VisitorsAndAnimals;
    if (staffBehave)
        GiveStaffStates(g);

    std::vector<ObjectPtr> visitors, staff;
    for (const ObjectPtr& actor : g.actors)
        if (IsIn(*actor, VISITOR))
            visitors.push_back(actor);
        else if (IsIn(*actor, STAFF))
            staff.push_back(actor);
    const RunAreas areas(g, visitors, staffBehave ? staff : std::vector<ObjectPtr>{});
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
        // The seven trades in turn.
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
        constexpr size_t kTrades = sizeof(trades) / sizeof(trades[0]);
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
    std::unique_ptr<RailLoop> rail;
    if (populations == Populations::AllWithJeeps)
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
        ZooEntrances zoo(g, &behaving);
        if (!zoo.IsOpen())
        {
            state.SkipWithError("no entrance item");
            return;
        }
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
            // navigated after its deletion.
            for (const ObjectPtr& visitor : visitors)
                kept = kept && GAMEOBJECTMANAGER().HasObject(visitor->GetId());
            if (rail)
                kept = kept && rail->Watch(pieces, stopped);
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
        state.counters["visitorai objects"] = benchmark::Counter(static_cast<double>(attached));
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
} // namespace
