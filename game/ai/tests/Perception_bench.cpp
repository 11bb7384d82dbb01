// The object scan and the candidate lists on the simulation benchmark's world (2,000 visitors,
// 300 animals, 100 staff; SimulationBench.h), on one core. Every actor carries the six needs of
// the need benchmark with their candidate lists and a prey list; a behaviour machine that
// answers at once rates 500 troughs for fruit, the animals as prey and lawn cells for forage,
// and lawn patches lie all over the map. The first benchmark measures the first full scans
// (every actor's scan of 31 x 31 cells, the filing of its finds and the first refreshes), the
// second the steady state: the simulation benchmark's tick (navigation, collider scans, doors,
// animations) with every actor's scan and list updates, while the actors walk.
#include "game/ai/AIController.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/CellListController.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/ai/ObjectScanController.h"
#include "game/ai/tests/SimulationBench.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using simbench::Game;

// Fruit at the troughs, animals as prey, forage on lawn; everything within reach.
class QuickMachine : public AIController, public NeedActionInterface
{
public:
    AnimCode GetObjectAction(const ObjectPtr&, const ObjectPtr& object, NeedCode need,
                             float& score) override
    {
        score = 0.0f;
        if (!object)
            return ANIM_NONE;
        if ((need == 18 && object->GetName() == "trough") ||
            (need == 21 && object->GetBoolVariable(ANIMAL)) ||
            (need == 17 && object->GetBoolVariable(CELLLAWN)))
        {
            score = 0.5f;
            return NeedTables::GetNeedAnimation(need);
        }
        return ANIM_NONE;
    }
    AnimCode GetPlaceAction(const ObjectPtr&, const cPosition&, NeedCode, float& score) override
    {
        score = 0.0f;
        return ANIM_NONE;
    }
    bool IsInReach(const ObjectPtr&, const cPosition&) override { return true; }
};

struct Perception
{
    NiPointer<ObjectScanController> scan = new ObjectScanController;
    NiPointer<InteractorListController> interactors = new InteractorListController;
    NiPointer<CellListController> cells = new CellListController;

    Perception()
    {
        // The ranges as the interactor and cell lists would read them from a settings item
        // that covers the scan's reach.
        for (AIController* c :
             {static_cast<AIController*>(interactors), static_cast<AIController*>(cells)})
        {
            c->SetName("perceptionbench");
            c->ReadBaseSettings();
            c->LoadSettings();
        }
    }

    void Tick(const Game& g)
    {
        for (const ObjectPtr& actor : g.actors)
        {
            scan->UpdateObject(actor);
            interactors->UpdateObject(actor);
            cells->UpdateObject(actor);
        }
    }
};

void AddList(GameObject& actor, const std::string& name, bool cells)
{
    if (cells)
        actor.AddCellListVariable(name, {});
    else
        actor.AddULongVectorVariable(name, {});
    actor.AddFloatVectorVariable(name + "value", {});
    actor.AddULongVariable(name + "pos", 0);
}

// The needs with their lists, usable animals, lawn patches and the machines (once).
void GivePerception(Game& g)
{
    static bool given = false;
    if (given)
        return;
    given = true;
    simbench::GiveNeeds(g);
    for (const ObjectPtr& actor : g.actors)
    {
        for (int32_t code : {16, 17, 18, 8})
            AddList(*actor, "list" + NeedCodes::GetName(code), false);
        AddList(*actor, "listlawn", true);
        AddList(*actor, "listfleshactor", false);
        *actor->FindIntVariable(OBJECTSCANCENTER) = -1;
    }
    for (const ObjectPtr& animal : g.animals)
        animal->AddBoolVariable("interactorfront", true);
    // 500 troughs, standing in the partition's cells but no obstacles to the path finding (the
    // navigation meets the same world as in the other benchmarks).
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (int32_t i = 0; i < 500; ++i)
    {
        ObjectPtr trough = GAMEOBJECTMANAGER().CreateObject("trough", "buildings", true, 0);
        if (!trough)
            std::abort();
        const float x = g.Coordinate(400, 25200), y = g.Coordinate(400, 25200);
        *trough->FindVec3Variable(DIMENSION) = NiPoint3(40.0f, 40.0f, 20.0f);
        *trough->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
        *trough->FindCellVariable(POSITION) = collision.PositionAt(x, y);
        const int32_t cell = WORLD().GetCellIndexAt(x, y);
        *trough->FindIntVariable(CELL) = cell;
        trough->AddBoolVariable("interactorfront", true);
        CELLPARTITIONSYSTEM().AddOccupant(cell, trough->GetId());
    }
    // A lawn of 3 x 3 cells every 8 cells in both directions.
    World& world = WORLD();
    const int32_t side = 129;
    std::vector<GroundCell>& ground = world.m_GroundGrid.GetCells();
    for (int32_t row = 4; row + 2 < side; row += 8)
        for (int32_t column = 4; column + 2 < side; column += 8)
            for (int32_t r = row; r < row + 3; ++r)
                for (int32_t c = column; c < column + 3; ++c)
                    ground[static_cast<size_t>(c + r * side)].surface = 7;
    COLLISIONSYSTEM().RefreshEnvironment();
    if (ObjectPtr lawn = COLLISIONSYSTEM().GetEnvironmentObject(CollisionSystemImpl::ENV_LAWN))
        lawn->AddBoolVariable("interactorfront", true);
    for (const char* name : {"animalai", "visitorai", "keeperai"})
        AISYSTEM().RegisterController(name, new QuickMachine);
}

void ResetScans(const Game& g)
{
    for (const ObjectPtr& actor : g.actors)
    {
        *actor->FindIntVariable(OBJECTSCANCENTER) = -1;
        actor->FindULongVectorVariable(NEWINTERACTORLIST)->clear();
        actor->FindCellListVariable(NEWCELLLIST)->clear();
        for (int32_t code : {16, 17, 18, 8})
        {
            actor->FindULongVectorVariable(NeedTables::GetObjectListVariable(code))->clear();
            actor->FindFloatVectorVariable(NeedTables::GetObjectListValueVariable(code))->clear();
        }
        actor->FindCellListVariable(LISTLAWN)->clear();
        actor->FindFloatVectorVariable(LISTLAWNVALUE)->clear();
    }
}

void BM_PerceptionFirstScans(benchmark::State& state)
{
    Game& g = simbench::SetUpGame();
    GivePerception(g);
    Perception perception;
    int64_t found = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetScans(g);
        state.ResumeTiming();
        perception.Tick(g);
        state.PauseTiming();
        for (const ObjectPtr& actor : g.actors)
            found += static_cast<int64_t>(
                actor->FindULongVectorVariable(NeedTables::GetObjectListVariable(18))->size());
        state.ResumeTiming();
    }
    state.counters["fruit entries/actor"] = benchmark::Counter(
        static_cast<double>(found) /
        static_cast<double>(g.actors.size() * static_cast<size_t>(state.iterations())));
    simbench::Report(state, 0);
}
BENCHMARK(BM_PerceptionFirstScans)->Unit(benchmark::kMillisecond)->Apply(simbench::Ticks);

void BM_SimulationWithPerceptionTick(benchmark::State& state)
{
    Game& g = simbench::SetUpGame();
    GivePerception(g);
    Perception perception;
    perception.Tick(g); // the first scans are measured above
    simbench::SimulationControllers simulation;
    int64_t orders = 0;
    for (auto _ : state)
    {
        orders += simbench::SimulationTick(g, simulation);
        perception.Tick(g);
    }
    simbench::Report(state, orders);
}
BENCHMARK(BM_SimulationWithPerceptionTick)->Unit(benchmark::kMillisecond)->Apply(simbench::Ticks);
} // namespace
