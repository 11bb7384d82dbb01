// The shared weather tests: bad weather outdoors and a roofed building among the actor's doors.
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/behaviour/WeatherTests.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/construction/LinkedObjects.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
using behaviourtest::HoldWeather;
using ObjectPtr = std::shared_ptr<GameObject>;

// Fixture without a world: bare objects in the manager that carry only the flags a test gives
// them. The manager and the weather are shared, so both are reset before and after each test.
class WeatherTestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GAMEOBJECTMANAGER().DestroyAllObjects();
        HoldWeather(0.0f);
    }
    void TearDown() override
    {
        HoldWeather(0.0f);
        GAMEOBJECTMANAGER().DestroyAllObjects();
    }
    // Makes an object with each named flag set to true. It is registered because links and door
    // lists refer to objects by id.
    static ObjectPtr Make(std::initializer_list<const char*> flags)
    {
        auto o = std::make_shared<GameObject>();
        o->SetId(GameObjectManager::NewId());
        for (const char* flag : flags)
            o->AddBoolVariable(flag, true);
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(o));
        return o;
    }
};

// The limit belongs to bad weather: 0.9 is bad, 0.89 is not. Being indoor or weatherproof protects
// the actor even at 0.95, while the visitor flag changes nothing.
TEST_F(WeatherTestsTest, BadWeatherOnlyOutdoorsAndForTheUnprotected)
{
    const struct
    {
        float weather;
        const char* flag; // set on the actor, or null
        bool bad;
    } cases[] = {
        {0.95f, nullptr, true},   {0.9f, nullptr, true},          {0.89f, nullptr, false},
        {0.95f, "indoor", false}, {0.95f, "weatherproof", false}, {1.0f, "visitor", true},
    };
    for (const auto& k : cases)
    {
        HoldWeather(k.weather);
        const ObjectPtr actor = k.flag ? Make({k.flag}) : Make({});
        EXPECT_EQ(IsInBadWeatherOutdoors(*actor), k.bad)
            << k.weather << " " << (k.flag ? k.flag : "");
    }
}

TEST_F(WeatherTestsTest, ShelterIsARoofedBuildingOfADoorWithAPositiveValue)
{
    const ObjectPtr roofed = Make({"building", "roofing"});
    const ObjectPtr open = Make({"building"});
    const ObjectPtr roofedDoor = Make({"door"});
    const ObjectPtr openDoor = Make({"door"});
    // Linked to no building, so it can offer no shelter.
    const ObjectPtr loneDoor = Make({"door"});
    // The door's first linked building counts: the roofing fence beside the open house does not.
    const ObjectPtr fence = Make({"roofing"});
    LinkedObjects::LinkBothById(roofedDoor->GetId(), roofed->GetId());
    LinkedObjects::LinkBothById(openDoor->GetId(), fence->GetId());
    LinkedObjects::LinkBothById(openDoor->GetId(), open->GetId());
    // An id that was handed out but given to no object, as when a listed door has since been
    // removed.
    const uint32_t gone = GameObjectManager::NewId();

    // The two lists run in parallel, each value belonging to the door at the same index. In the
    // second case the open house is passed over despite its value of 1.0, and the search goes on
    // to the roofed one at 0.1.
    const struct
    {
        std::vector<uint32_t> doors;
        std::vector<float> values;
        bool shelter;
    } cases[] = {
        {{roofedDoor->GetId()}, {0.5f}, true},
        {{openDoor->GetId(), roofedDoor->GetId()}, {1.0f, 0.1f}, true},
        {{roofedDoor->GetId()}, {0.0f}, false}, // a door of value 0 is not looked at
        {{roofedDoor->GetId()}, {}, false},     // nor one without a value
        {{openDoor->GetId(), loneDoor->GetId()}, {1.0f, 1.0f}, false},
        {{gone}, {1.0f}, false},
        {{}, {}, false},
    };
    for (const auto& k : cases)
    {
        // A new actor for each case, so that no lists are left over from the one before.
        const ObjectPtr actor = Make({"animal"});
        actor->AddULongVectorVariable("listdoor", k.doors);
        actor->AddFloatVectorVariable("listdoorvalue", k.values);
        EXPECT_EQ(HasRoofedShelterNearby(*actor), k.shelter) << k.doors.size();
    }
    // An actor without the list variables is handled like one with empty lists.
    EXPECT_FALSE(HasRoofedShelterNearby(*Make({"visitor"}))); // no door list at all
}
} // namespace
