#include "game/ai/AISystemImpl.h"
#include "game/behaviour/StateMachine.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace
{
struct Call
{
    StateEvent event;
    int32_t state;
    int32_t code; // the message's code, 0 without a message

    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    return out << "{" << static_cast<int32_t>(call.event) << ", " << call.state << ", " << call.code
               << "}";
}

constexpr StateEvent Tick = StateEvent::Tick;
constexpr StateEvent Message = StateEvent::Message;
constexpr StateEvent Enter = StateEvent::Enter;
constexpr StateEvent Leave = StateEvent::Leave;

// Records every call. Without a behaviour of the test, real states handle every event and the
// global state consumes messages of code 3 only.
class TestMachine : public StateMachine
{
public:
    using Behaviour = std::function<bool(const ObjectPtr&, StateEvent, AIMessage*, int32_t)>;

    std::vector<Call> calls;
    Behaviour behaviour;

    bool ProcessState(const ObjectPtr& object, StateEvent event, AIMessage* message,
                      int32_t state) override
    {
        calls.push_back({event, state, message ? message->code : 0});
        if (behaviour)
            return behaviour(object, event, message, state);
        if (state == AIStates::Global)
            return event == Message && message && message->code == 3;
        return true;
    }
};

class StateMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GAMEOBJECTMANAGER().Reset();
        AISYSTEM().SetTickCount(100);
        m_Machine = new TestMachine;
    }
    void TearDown() override
    {
        m_Machine = nullptr;
        GAMEOBJECTMANAGER().Reset();
        AISYSTEM().SetTickCount(0);
    }

    // An actor with the three state variables, filed with the object manager.
    static std::shared_ptr<GameObject> Actor(uint32_t id, int32_t state)
    {
        auto actor = std::make_shared<GameObject>();
        actor->SetId(id);
        actor->AddLongVariable("aistate", state);
        actor->AddLongVariable("aistatetarget", 0);
        actor->AddBoolVariable("aistatechange", false);
        GAMEOBJECTMANAGER().AddObject(actor);
        return actor;
    }

    static bool ChangePending(const GameObject& actor)
    {
        return actor.GetBoolVariable(AISTATECHANGE);
    }

    std::vector<Call> TakeCalls() { return std::exchange(m_Machine->calls, {}); }

    NiPointer<TestMachine> m_Machine;
};
} // namespace

TEST_F(StateMachineTest, SavedStateIsEnteredOnAttachAndTicksFollow)
{
    auto actor = Actor(1, 5);
    m_Machine->AddObject(1);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Enter, 5, 0}}));
    m_Machine->Update();
    // A handled tick also reaches the global state.
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Tick, 5, 0}, {Tick, 0, 0}}));
    EXPECT_TRUE(m_Machine->RemoveObject(1));
    EXPECT_TRUE(TakeCalls().empty()); // no Leave on detaching
}

TEST_F(StateMachineTest, UnhandledEventsFallBackToTheGlobalState)
{
    auto actor = Actor(1, 7);
    m_Machine->behaviour = [](const auto&, StateEvent, AIMessage*, int32_t) { return false; };
    m_Machine->HandleEvent(actor, Tick, nullptr);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Tick, 7, 0}, {Tick, 0, 0}}));

    // In state 0 the global handler sees the tick twice.
    auto idle = Actor(2, 0);
    m_Machine->behaviour = nullptr;
    m_Machine->HandleEvent(idle, Tick, nullptr);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Tick, 0, 0}, {Tick, 0, 0}}));
}

TEST_F(StateMachineTest, ChangesAreDeferredAndTheLaterRequestWins)
{
    auto actor = Actor(1, 5);
    ChangeAIState(*actor, 7);
    ChangeAIState(*actor, 9);
    EXPECT_EQ(GetAIState(*actor), 5);
    EXPECT_TRUE(TakeCalls().empty());
    m_Machine->HandleEvent(actor, Tick, nullptr);
    EXPECT_EQ(TakeCalls(),
              (std::vector<Call>{{Leave, 5, 0}, {Enter, 9, 0}, {Tick, 9, 0}, {Tick, 0, 0}}));
    EXPECT_EQ(GetAIState(*actor), 9);
    EXPECT_FALSE(ChangePending(*actor));

    // A request for the current state still leaves and enters it; one made by the tick
    // handler is carried out at the end of the same event.
    m_Machine->behaviour =
        [](const AIController::ObjectPtr& object, StateEvent event, AIMessage*, int32_t state)
    {
        if (event == Tick && state == 9)
            ChangeAIState(*object, 9);
        return true;
    };
    m_Machine->HandleEvent(actor, Tick, nullptr);
    EXPECT_EQ(TakeCalls(),
              (std::vector<Call>{{Tick, 9, 0}, {Tick, 0, 0}, {Leave, 9, 0}, {Enter, 9, 0}}));
}

TEST_F(StateMachineTest, LeaveHandlerRedirectsTheChange)
{
    auto actor = Actor(1, 5);
    m_Machine->behaviour =
        [](const AIController::ObjectPtr& object, StateEvent event, AIMessage*, int32_t state)
    {
        if (event == Leave && state == 5)
            ChangeAIState(*object, 4);
        return true;
    };
    ChangeAIState(*actor, 9);
    m_Machine->RunTransitions(actor);
    // The flag is set again by the Leave handler, so 4 is left and entered once more.
    EXPECT_EQ(TakeCalls(),
              (std::vector<Call>{{Leave, 5, 0}, {Enter, 4, 0}, {Leave, 4, 0}, {Enter, 4, 0}}));
    EXPECT_EQ(GetAIState(*actor), 4);
    EXPECT_FALSE(ChangePending(*actor));
}

TEST_F(StateMachineTest, TransitionLoopStopsAfterFiftyChanges)
{
    auto actor = Actor(1, 0);
    m_Machine->behaviour =
        [](const AIController::ObjectPtr& object, StateEvent event, AIMessage*, int32_t state)
    {
        if (event == Enter)
            ChangeAIState(*object, state == 1 ? 2 : 1);
        return true;
    };
    ChangeAIState(*actor, 1);
    const auto enters = [&]
    {
        int count = 0;
        for (const Call& call : TakeCalls())
            count += call.event == Enter;
        return count;
    };
    m_Machine->RunTransitions(actor);
    EXPECT_EQ(enters(), 50);
    EXPECT_TRUE(ChangePending(*actor));
    // The next event resumes the ping-pong: 50 transitions before and 50 after its handler.
    m_Machine->HandleEvent(actor, Tick, nullptr);
    EXPECT_EQ(enters(), 100);
    EXPECT_TRUE(ChangePending(*actor));
}

TEST_F(StateMachineTest, HandlerThatDestroysItsObjectEndsTheTransition)
{
    auto actor = Actor(1, 18);
    m_Machine->behaviour =
        [](const AIController::ObjectPtr& object, StateEvent event, AIMessage*, int32_t)
    {
        if (event == Leave)
            GAMEOBJECTMANAGER().DestroyObject(object->GetId());
        return true;
    };
    ChangeAIState(*actor, 2);
    m_Machine->HandleEvent(actor, Tick, nullptr);
    // No Enter, and no transition loop after the tick once the object is gone.
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Leave, 18, 0}, {Tick, 18, 0}, {Tick, 0, 0}}));
    EXPECT_EQ(GetAIState(*actor), 18);
}

TEST_F(StateMachineTest, AbsentStateVariablesAreNeverWritten)
{
    auto bare = std::make_shared<GameObject>();
    bare->SetId(1);
    GAMEOBJECTMANAGER().AddObject(bare);
    ChangeAIState(*bare, 7);
    EXPECT_FALSE(bare->HasLongVariable(AISTATETARGET));
    EXPECT_FALSE(bare->HasBoolVariable(AISTATECHANGE));
    m_Machine->HandleEvent(bare, Tick, nullptr);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Tick, 0, 0}, {Tick, 0, 0}}));
    EXPECT_FALSE(bare->HasLongVariable(AISTATE));

    // Without AISTATE the requested change runs, but the object stays in state 0.
    auto stateless = std::make_shared<GameObject>();
    stateless->SetId(2);
    stateless->AddLongVariable("aistatetarget", 0);
    stateless->AddBoolVariable("aistatechange", false);
    GAMEOBJECTMANAGER().AddObject(stateless);
    ChangeAIState(*stateless, 7);
    m_Machine->RunTransitions(stateless);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Leave, 0, 0}, {Enter, 0, 0}}));
    EXPECT_FALSE(stateless->HasLongVariable(AISTATE));
}

TEST_F(StateMachineTest, MessagesOfAnotherStateAreDropped)
{
    auto actor = Actor(1, 6);
    AIMessage stale;
    stale.code = 8;
    stale.targetId = 1;
    stale.stateTag = 3;
    EXPECT_FALSE(m_Machine->HandleEvent(actor, Message, &stale));
    EXPECT_TRUE(TakeCalls().empty());

    m_Machine->PostMessage(actor, 8, 1, 2, 3);
    AISYSTEM().SetTickCount(102);
    m_Machine->DispatchDueMessages();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(m_Machine->GetQueuedMessageCount(), 0u);

    // A message tagged 0 reaches any state; code 3 is consumed by the global state.
    AIMessage any;
    any.code = 3;
    any.targetId = 1;
    m_Machine->behaviour = [](const auto&, StateEvent event, AIMessage* message, int32_t state)
    { return state == 0 && event == Message && message->code == 3; };
    m_Machine->DeliverMessage(any);
    EXPECT_TRUE(any.handled);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Message, 6, 3}, {Message, 0, 3}}));
}

TEST_F(StateMachineTest, QueuedMessagesAreDueDeduplicatedAndInPostingOrder)
{
    auto actor = Actor(1, 6);
    auto sender = Actor(2, 2);
    m_Machine->PostMessage(sender, 10, 1, 3, 0);
    m_Machine->PostMessage(sender, 11, 1, 1, 0);
    m_Machine->PostMessage(sender, 12, 1, 2, 0);
    m_Machine->PostMessage(sender, 10, 1, 9, 0); // twin of the first: kept at delay 3
    m_Machine->PostMessage(sender, 10, 1, 9, 6); // another state tag: a message of its own
    m_Machine->PostMessage(actor, 10, 1, 9, 0);  // another sender
    EXPECT_EQ(m_Machine->GetQueuedMessageCount(), 5u);

    // Delay 0 delivers at once, whatever is queued.
    m_Machine->PostMessage(sender, 10, 1, 0, 0);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Message, 6, 10}}));
    EXPECT_EQ(m_Machine->GetQueuedMessageCount(), 5u);

    AISYSTEM().SetTickCount(101);
    m_Machine->DispatchDueMessages();
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Message, 6, 11}}));
    AISYSTEM().SetTickCount(102);
    m_Machine->DispatchDueMessages();
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Message, 6, 12}}));
    AISYSTEM().SetTickCount(103);
    m_Machine->DispatchDueMessages();
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{Message, 6, 10}}));
    EXPECT_EQ(m_Machine->GetQueuedMessageCount(), 2u);

    // Due in the same step: delivered in posting order.
    m_Machine->PostMessage(sender, 21, 1, 4, 0);
    m_Machine->PostMessage(sender, 22, 1, 2, 0);
    AISYSTEM().SetTickCount(120);
    m_Machine->DispatchDueMessages();
    EXPECT_EQ(TakeCalls(),
              (std::vector<Call>{
                  {Message, 6, 10}, {Message, 6, 10}, {Message, 6, 21}, {Message, 6, 22}}));
    EXPECT_EQ(m_Machine->GetQueuedMessageCount(), 0u);
}

TEST_F(StateMachineTest, UpdateDeliversDueMessagesAndDropsThoseOfVanishedTargets)
{
    auto actor = Actor(1, 6);
    Actor(2, 6);
    m_Machine->AddObject(1);
    TakeCalls();
    m_Machine->PostMessage(actor, 30, 2, 1, 0);
    m_Machine->PostMessage(actor, 31, 1, 1, 0);
    m_Machine->SendSelfMessage(actor, 32, 1); // tagged with state 6
    ChangeAIState(*actor, 7);
    GAMEOBJECTMANAGER().DestroyObject(2);
    AISYSTEM().SetTickCount(101);
    m_Machine->Update();
    // The tick (with the change to 7), then the due messages: the one to the destroyed
    // object is dropped, the self message of state 6 finds its sender in state 7.
    EXPECT_EQ(TakeCalls(),
              (std::vector<Call>{
                  {Leave, 6, 0}, {Enter, 7, 0}, {Tick, 7, 0}, {Tick, 0, 0}, {Message, 7, 31}}));
    EXPECT_EQ(m_Machine->GetQueuedMessageCount(), 0u);
}
