/*
 * Holds a countdown value that SetValue caps before storing, so 7200 is logged and kept as 5999;
 * construction and Init both go through Clear, which also frees the listed buffers.
 */
#include "game/hud/Digits.h"

#include "game/data/LogFiles.h"

TAMBER_DEFINE_SYSTEM(DIGITS, Digits)

Digits::Digits()
{
    Clear();
}

Digits::~Digits() = default;

bool Digits::Init()
{
    Clear();
    return true;
}

void Digits::Clear()
{
    for (std::vector<Buffer>& list : m_Lists)
        list.clear();
    m_Value = 0;
}

void Digits::SetValue(uint32_t seconds)
{
    if (seconds > kMaximum)
    {
        LogFiles& log = LOGFILES();
        log.m_File = u".\\Application\\Source\\Digits.cpp";
        log.m_Line = 223;
        log.WriteDebugEntry(u"Out of Range!");
        seconds = kMaximum;
    }
    m_Value = seconds;
}
