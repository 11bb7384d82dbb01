#pragma once
// The context of one cloning operation: which source object was copied to which clone, and
// which source objects already had their references fixed, plus how named objects name their
// clones.
#include "engine/main/NiTMap.h"

#include <cstdint>
#include <memory>

class NiObject;

class CloningProcess
{
public:
    enum CopyType : uint32_t
    {
        COPY_NONE = 0,   // clones carry no name
        COPY_EXACT = 1,  // clones carry the source's name
        COPY_UNIQUE = 2, // the source's name followed by the append character
    };

    // Process-wide defaults of a process made without arguments; this program never changes
    // them.
    static uint32_t DefaultCopyType;
    static char DefaultAppendChar;

    CloningProcess();
    CloningProcess(uint32_t uiCopyType, char cAppendChar);
    ~CloningProcess(); // deletes both maps, never the objects
    CloningProcess(const CloningProcess&) = delete;
    CloningProcess& operator=(const CloningProcess&) = delete;

    NiTPointerMap<NiObject*, NiObject*>& GetCloneMap() { return *m_pkCloneMap; }
    NiTPointerMap<NiObject*, bool>& GetProcessMap() { return *m_pkProcessMap; }
    uint32_t GetCopyType() const { return m_uiCopyType; }
    char GetAppendChar() const { return m_cAppendChar; }

private:
    std::unique_ptr<NiTPointerMap<NiObject*, NiObject*>> m_pkCloneMap;
    std::unique_ptr<NiTPointerMap<NiObject*, bool>> m_pkProcessMap;
    uint32_t m_uiCopyType;
    char m_cAppendChar;
};
