/*
 * Builds one controller object for each name in a fixed table and hands it to the AI system under
 * that name, and separately writes fixed limits into the weather system. The table sets the names
 * and the order of registration, while a private factory maps a name to its class. The two must
 * agree: a name the factory does not know is passed over without a message and shows only as a
 * lower returned count. Nothing is kept here between calls apart from the constant tables.
 */
#include "game/shell/AIControllerPrototypes.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/AnimalEnvironmentController.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/CDoorController.h"
#include "game/ai/CPlantEnvironmentController.h"
#include "game/ai/CellListController.h"
#include "game/ai/ColliderScanController.h"
#include "game/ai/DecayController.h"
#include "game/ai/FenceDecayController.h"
#include "game/ai/FoodProductionController.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NavigationController.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedPositionController.h"
#include "game/ai/ObjectScanController.h"
#include "game/ai/PlantDecayController.h"
#include "game/ai/PopulationControllers.h"
#include "game/ai/PursuanceController.h"
#include "game/ai/ResearchController.h"
#include "game/ai/StaffEnvironmentController.h"
#include "game/ai/SyncAnimController.h"
#include "game/ai/VelocityAnimController.h"
#include "game/ai/VisitorEnvironmentController.h"
#include "game/ai/VisitorHomeController.h"
#include "game/behaviour/ActorController.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/DirectActorController.h"
#include "game/behaviour/JeepRailAIController.h"
#include "game/behaviour/StaffTrades.h"
#include "game/behaviour/VisitorAIController.h"

#include <string>

namespace shell
{
// clang-format off
const char* const kControllerPrototypeNames[41] = {
    "decay",          "decaydestroy",      "decayanim",          "need",
    "needposition",   "objectscan",        "interactorlist",     "celllist",
    "colliderscan",   "animalenvironment", "visitorenvironment", "animalage",
    "fencedecay",     "plantdecay",        "plantenvironment",   "syncanim",
    "velocityanim",   "pursue",            "navigation",         "actor",
    "animalai",       "staffhome",         "keeperai",           "gardenerai",
    "doctorai",       "workmanai",         "garbagemanai",       "trainerai",
    "researcherai",   "serviceai",         "visitorhome",        "visitorai",
    "animalemitter",  "serviceemitter",    "railhome",           "jeeprailai",
    "staffenvironment", "research",        "foodproduction",     "door",
    "directactor"};
// clang-format on

namespace
{
// Compares the whole name, case included, so the order of the tests does not matter:
// "decaydestroy" fails the "decay" test and goes on to its own. The object comes from plain new
// and belongs to the caller. A further controller needs a test here and an entry in
// kControllerPrototypeNames, whose size of 41 is repeated in the header.
AIController* MakePrototype(const std::string& name)
{
    if (name == "decay")
        return new DecayController;
    if (name == "decaydestroy")
        return new DecayDestroyController;
    if (name == "decayanim")
        return new DecayAnimController;
    if (name == "navigation")
        return new NavigationController;
    if (name == "colliderscan")
        return new ColliderScanController;
    if (name == "door")
        return new CDoorController;
    if (name == "syncanim")
        return new SyncAnimController;
    if (name == "velocityanim")
        return new VelocityAnimController;
    if (name == "objectscan")
        return new ObjectScanController;
    if (name == "interactorlist")
        return new InteractorListController;
    if (name == "celllist")
        return new CellListController;
    if (name == "animalage")
        return new AnimalAgeController;
    if (name == "need")
        return new NeedController;
    if (name == "needposition")
        return new NeedPositionController;
    if (name == "animalenvironment")
        return new AnimalEnvironmentController;
    if (name == "visitorenvironment")
        return new VisitorEnvironmentController;
    if (name == "plantdecay")
        return new PlantDecayController;
    if (name == "plantenvironment")
        return new CPlantEnvironmentController;
    if (name == "fencedecay")
        return new FenceDecayController;
    if (name == "visitorhome")
        return new VisitorHomeController;
    if (name == "visitorai")
        return new VisitorAIController;
    if (name == "animalai")
        return new AnimalAIController;
    if (name == "staffhome")
        return new StaffHomeController;
    if (name == "serviceemitter")
        return new ServiceEmitterController;
    if (name == "animalemitter")
        return new AnimalEmitterController;
    if (name == "railhome")
        return new RailHomeController;
    if (name == "serviceai")
        return new ServiceAIController;
    if (name == "keeperai")
        return new KeeperAIController;
    if (name == "gardenerai")
        return new GardenerAIController;
    if (name == "doctorai")
        return new DoctorAIController;
    if (name == "workmanai")
        return new WorkmanAIController;
    if (name == "garbagemanai")
        return new GarbagemanAIController;
    if (name == "trainerai")
        return new TrainerAIController;
    if (name == "researcherai")
        return new ResearcherAIController;
    if (name == "jeeprailai")
        return new JeepRailAIController;
    if (name == "staffenvironment")
        return new StaffEnvironmentController;
    if (name == "research")
        return new ResearchController;
    if (name == "foodproduction")
        return new FoodProductionController;
    // The registered name and the class name differ here, so a search for "pursue" does not lead
    // to the class by itself.
    if (name == "pursue")
        return new PursuanceController;
    if (name == "directactor")
        return new DirectActorController;
    if (name == "actor")
        return new ActorController;
    // Reached for a name without a class; the caller tests for null, so such a name is neither
    // registered nor counted.
    return nullptr;
}
} // namespace

// Goes through the table from first to last, so the AI system receives the controllers in table
// order. Each call makes a fresh set of objects and registers the same names once more.
unsigned RegisterControllerPrototypes(AISystemImpl& ai)
{
    unsigned made = 0;
    for (const char* name : kControllerPrototypeNames)
        if (AIController* controller = MakePrototype(name))
        {
            // The raw pointer goes straight to the AI system; this function neither stores nor
            // deletes it afterwards.
            ai.RegisterController(name, controller);
            ++made;
        }
    // As the table stands, each name has a class and this is 41. A smaller number means that the
    // table and MakePrototype have drifted apart.
    return made;
}

// Assigns each value through what GetSetting returns for its key, so the keys must match the
// weather system's spelling exactly. A repeated call puts the same eight values back.
void SetWeatherBounds(CAIWeatherSystemImpl& weather)
{
    // Each lower limit stands before its upper one and must not exceed it. Temperature spans -10
    // to 5, while both fog limits are 0.01, a range of zero width.
    static const std::pair<const char*, float> kBounds[] = {
        {"minweather", 0.2f}, {"maxweather", 0.9f}, {"mintemp", -10.0f}, {"maxtemp", 5.0f},
        {"minwind", 0.25f},   {"maxwind", 1.0f},    {"minfog", 0.01f},   {"maxfog", 0.01f}};
    for (const auto& [key, value] : kBounds)
        weather.GetSetting(key) = value;
}
} // namespace shell
