#pragma once
// The user-data blocks of a binary shader, implementation or pass; block names are unique in
// any letter case. Shared through counted references.
#include "engine/shaders/NSBUserDefinedDataBlock.h"

#include <cstdint>
#include <string_view>
#include <vector>

class NSBUserDefinedDataSet : public NiRefObject
{
public:
    NSBUserDefinedDataSet() = default;
    NSBUserDefinedDataSet(const NSBUserDefinedDataSet&) = delete;
    NSBUserDefinedDataSet& operator=(const NSBUserDefinedDataSet&) = delete;
    ~NSBUserDefinedDataSet() override;

    // The block of that name (any case). With bCreate a missing block is appended, and an
    // existing one is returned with a warning.
    NSBUserDefinedDataBlock* GetBlock(std::string_view kName, bool bCreate);
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_kBlocks.size()); }
    NSBUserDefinedDataBlock* GetFirstBlock();
    NSBUserDefinedDataBlock* GetNextBlock();

    // Block count, then each block. Reading appends; a name already in the set fails it.
    virtual bool SaveBinary(BinaryStream& kStream);
    virtual bool LoadBinary(BinaryStream& kStream);

private:
    NSBUserDefinedDataBlock* FindBlock(std::string_view kName) const;

    std::vector<NSBUserDefinedDataBlockPtr> m_kBlocks;
    uint32_t m_uiCursor = 0;
};

typedef NiPointer<NSBUserDefinedDataSet> NSBUserDefinedDataSetPtr;
