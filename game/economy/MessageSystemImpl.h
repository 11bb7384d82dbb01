#pragma once
// The news messages of the game.
// TODO: only the save game's and the world's calls: the element "messagesystem" is written
// empty and read without values, the clearings are counted. Messages, their queue and their
// display come with the message system.
#include "game/shell/Singleton.h"

#include <cstdint>

class MessageSystemImpl
{
public:
    MessageSystemImpl() = default;
    virtual ~MessageSystemImpl() = default;

    // The element "messagesystem" of the save game.
    bool Save(int32_t version);
    bool Load(int32_t version);

    // Empty the message queue and the message map.
    void ClearQueue() { ++m_ClearCount; }
    void ClearMap() { ++m_ClearCount; }
    int32_t m_ClearCount = 0;
};

TAMBER_DECLARE_SYSTEM(MESSAGESYSTEM, MessageSystemImpl)
