#pragma once
// An ordered group of render, texture-stage or sampler states of a binary shader description:
// each entry names a state by its platform-neutral index and gives its value, or the attribute
// the value comes from, and whether the previous value is restored after the shader ran.
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

class BinaryStream;

class NSBStateGroup
{
public:
    struct NSBStateEntry
    {
        static constexpr uint32_t FLAG_SAVE = 0x1;
        static constexpr uint32_t FLAG_ATTRIBUTE = 0x2;

        bool IsSaved() const { return (m_uiFlags & FLAG_SAVE) != 0; }
        bool UsesAttribute() const { return (m_uiFlags & FLAG_ATTRIBUTE) != 0; }

        uint32_t m_uiFlags = 0;
        uint32_t m_uiState = 0xFFFFFFFF;
        uint32_t m_uiValue = 0xFFFFFFFF;
        std::string m_kAttribute;
    };

    NSBStateGroup() = default;
    NSBStateGroup(const NSBStateGroup&) = delete;
    NSBStateGroup& operator=(const NSBStateGroup&) = delete;

    // An existing entry of the state is overwritten (with a warning), else one is appended.
    void SetState(uint32_t uiState, uint32_t uiValue, bool bSave);
    // The value comes from the named attribute; overwriting is silent.
    void SetAttributeState(uint32_t uiState, std::string_view kAttribute, bool bSave);

    uint32_t GetStateCount() const { return static_cast<uint32_t>(m_kStates.size()); }
    NSBStateEntry* GetFirstState();
    NSBStateEntry* GetNextState();
    NSBStateEntry* FindState(uint32_t uiState);

    // Count, then flags, state, value and attribute name per entry. Reading appends.
    bool SaveBinary(BinaryStream& kStream) const;
    bool LoadBinary(BinaryStream& kStream);

private:
    std::list<NSBStateEntry> m_kStates;
    std::list<NSBStateEntry>::iterator m_kCursor = m_kStates.end();
};
