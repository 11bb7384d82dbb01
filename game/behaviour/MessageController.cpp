/*
 * Delivers messages to objects as state machine events, at once or after a delay counted in AI
 * ticks. PostMessage either calls DeliverMessage directly or appends to m_Queue, which
 * DispatchDueMessages walks, so a delayed message moves only when that is called. Both routes end
 * in HandleEvent, which the derived machine supplies.
 */
#include "game/behaviour/MessageController.h"

#include "game/ai/AISystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

MessageController::MessageController() = default;

MessageController::~MessageController() = default;

void MessageController::PostMessage(const ObjectPtr& sender, int32_t code, uint32_t targetId,
                                    int64_t delay, int32_t stateTag)
{
    const uint32_t senderId = sender ? sender->GetId() : 0;
    const int64_t now = AISYSTEM().GetTickCount();
    if (delay <= 0)
    {
        // This message lives on the stack, so a receiver must not keep its pointer after
        // HandleEvent returns.
        AIMessage message;
        message.code = code;
        message.senderId = senderId;
        message.targetId = targetId;
        message.stateTag = stateTag;
        message.dueTick = now;
        DeliverMessage(message);
        return;
    }
    for (const std::unique_ptr<AIMessage>& queued : m_Queue)
    {
        if (!queued->handled && queued->code == code && queued->targetId == targetId &&
            queued->senderId == senderId && queued->stateTag == stateTag)
            return;
    }
    auto message = std::make_unique<AIMessage>();
    message->code = code;
    message->senderId = senderId;
    message->targetId = targetId;
    message->stateTag = stateTag;
    // Added as unsigned so that an enormous delay wraps instead of overflowing a signed value,
    // which is undefined behaviour.
    message->dueTick =
        static_cast<int64_t>(static_cast<uint64_t>(now) + static_cast<uint64_t>(delay));
    m_Queue.push_back(std::move(message));
}

void MessageController::DeliverMessage(AIMessage& message)
{
    ObjectPtr target;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(message.targetId, target) || !target)
        return;
    if (HandleEvent(target, StateEvent::Message, &message))
        message.handled = true;
}

void MessageController::DispatchDueMessages()
{
    // A delivery that leads back here leaves the walk to the one under way.
    if (m_Dispatching)
        return;
    m_Dispatching = true;
    const int64_t now = AISYSTEM().GetTickCount();
    // A handler may post while the walk runs: appending to a std::list leaves the iterator valid.
    for (auto it = m_Queue.begin(); it != m_Queue.end();)
    {
        if ((*it)->dueTick <= now)
        {
            DeliverMessage(**it);
            it = m_Queue.erase(it);
        }
        else
        {
            ++it;
        }
    }
    m_Dispatching = false;
}
