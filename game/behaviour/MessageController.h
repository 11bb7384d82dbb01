#pragma once
// The controller base of the state machines' family: the AI controller with a queue of timed
// messages addressed to objects. A message reaches its receiver as an event of the receiver's
// state machine, through the controller that holds the queue.
#include "game/ai/AIController.h"

#include <cstdint>
#include <list>
#include <memory>

// The events a state machine's states receive.
enum class StateEvent : int32_t
{
    Tick = 1,    // the object's staggered update
    Message = 2, // an AIMessage is delivered
    Enter = 3,   // the state has just become current
    Leave = 4,   // the state is about to stop being current
};

struct AIMessage
{
    int32_t code = 0; // chosen by the sender
    uint32_t senderId = 0;
    uint32_t targetId = 0;
    int32_t stateTag = 0; // the receiver state it belongs to; 0 or below: any state
    int64_t dueTick = 0;  // AI tick count at or after which it is delivered
    bool handled = false; // the receiving machine accepted it
};

class MessageController : public AIController
{
public:
    MessageController();
    // Pending messages are discarded.
    ~MessageController() override;

    // Runs one event through the machine; message is null except for Message events.
    virtual bool HandleEvent(const ObjectPtr& object, StateEvent event, AIMessage* message) = 0;

    // A delay of 0 or below delivers at once (no duplicate check); otherwise the message is
    // queued, due delay ticks from now, unless an unhandled twin (same code, target, sender
    // and state tag) is queued already, which keeps its due tick.
    void PostMessage(const ObjectPtr& sender, int32_t code, uint32_t targetId, int64_t delay,
                     int32_t stateTag);
    // HandleEvent of the target with the message; handled is set when it answers true. A
    // target that no longer exists is passed over.
    void DeliverMessage(AIMessage& message);
    // Delivers every due message of the queue in posting order and removes it, whatever the
    // delivery answered; later messages stay in place.
    void DispatchDueMessages();

    size_t GetQueuedMessageCount() const { return m_Queue.size(); }

private:
    std::list<std::unique_ptr<AIMessage>> m_Queue;
    bool m_Dispatching = false;
};
