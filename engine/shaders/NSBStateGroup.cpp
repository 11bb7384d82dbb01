/*
 * Keeps states in the order they were first set, one entry per state as long as entries come from
 * the setters, which look the state up first. Callers walk the entries through a single cursor
 * stored in the group, so two walks of one group at a time disturb each other. Being a std::list,
 * it keeps entry pointers valid while more entries are appended.
 */
#include "engine/shaders/NSBStateGroup.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBStreamIO.h"

void NSBStateGroup::SetState(uint32_t uiState, uint32_t uiValue, bool bSave)
{
    NSBStateEntry* pkEntry = FindState(uiState);
    if (pkEntry)
    {
        // Reported before the assignment below, while the entry still has its old value. Setting
        // the same value again warns too.
        ShaderDebugMessage("Warning: NSBStateGroup::SetState> Overwriting  State 0x%08x - "
                           "original value 0x%08x - new value 0x%08x\n",
                           uiState, pkEntry->m_uiValue, uiValue);
        ShaderFactory::ReportError(1, 1,
                                   "* WARNING: NSBStateGroup::SetState\n"
                                   "    Overwriting State 0x%08x\n"
                                   "    Original Value = 0x%08x\n"
                                   "    New Value      = 0x%08x\n",
                                   uiState, pkEntry->m_uiValue, uiValue);
    }
    else
    {
        pkEntry = &m_kStates.emplace_back();
        pkEntry->m_uiState = uiState;
    }
    pkEntry->m_uiValue = uiValue;
    // Replaces all flags: an entry that took its value from an attribute becomes a fixed one,
    // though its attribute name stays stored.
    pkEntry->m_uiFlags = bSave ? NSBStateEntry::FLAG_SAVE : 0;
}

void NSBStateGroup::SetAttributeState(uint32_t uiState, std::string_view kAttribute, bool bSave)
{
    NSBStateEntry* pkEntry = FindState(uiState);
    if (!pkEntry)
    {
        pkEntry = &m_kStates.emplace_back();
        pkEntry->m_uiState = uiState;
    }
    // m_uiValue is left alone: 0xFFFFFFFF in a new entry, the former number in an existing one.
    pkEntry->m_kAttribute = kAttribute;
    pkEntry->m_uiFlags = NSBStateEntry::FLAG_ATTRIBUTE | (bSave ? NSBStateEntry::FLAG_SAVE : 0);
}

NSBStateGroup::NSBStateEntry* NSBStateGroup::GetFirstState()
{
    m_kCursor = m_kStates.begin();
    return GetNextState();
}

NSBStateGroup::NSBStateEntry* NSBStateGroup::GetNextState()
{
    // Also true before the first GetFirstState, since the cursor starts at the end.
    if (m_kCursor == m_kStates.end())
        return nullptr;
    return &*(m_kCursor++);
}

NSBStateGroup::NSBStateEntry* NSBStateGroup::FindState(uint32_t uiState)
{
    for (NSBStateEntry& kEntry : m_kStates)
        if (kEntry.m_uiState == uiState)
            return &kEntry;
    return nullptr;
}

bool NSBStateGroup::SaveBinary(BinaryStream& kStream) const
{
    using namespace NSBStreamIO;
    if (!WriteUInt32(kStream, GetStateCount()))
        return false;
    for (const NSBStateEntry& kEntry : m_kStates)
    {
        if (!WriteUInt32(kStream, kEntry.m_uiFlags) || !WriteUInt32(kStream, kEntry.m_uiState) ||
            !WriteUInt32(kStream, kEntry.m_uiValue) || !WriteString(kStream, kEntry.m_kAttribute))
            return false;
    }
    return true;
}

bool NSBStateGroup::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    uint32_t uiCount = 0;
    if (!ReadCount(kStream, uiCount, 16))
        return false;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        NSBStateEntry kEntry;
        if (!ReadUInt32(kStream, kEntry.m_uiFlags) || !ReadUInt32(kStream, kEntry.m_uiState) ||
            !ReadUInt32(kStream, kEntry.m_uiValue) || !ReadString(kStream, kEntry.m_kAttribute))
            return false;
        // Appended without a lookup once its four fields are read, so duplicates in the data
        // remain and FindState returns the first. Entries before a failed one stay in the group.
        m_kStates.push_back(std::move(kEntry));
    }
    return true;
}
