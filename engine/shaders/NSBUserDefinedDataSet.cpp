/*
 * Holds user-data blocks in the order they were added and finds them by name with a linear,
 * case-blind search. The set owns its blocks through counted pointers and hands out raw ones. A
 * walk starts with GetFirstBlock and goes on with GetNextBlock; both share one cursor in the set,
 * so two walks cannot be nested. Saving writes the count and the blocks, and loading appends what
 * it reads.
 */
#include "engine/shaders/NSBUserDefinedDataSet.h"

#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBStreamIO.h"

#include <string>

NSBUserDefinedDataSet::~NSBUserDefinedDataSet() = default;

NSBUserDefinedDataBlock* NSBUserDefinedDataSet::FindBlock(std::string_view kName) const
{
    for (const NSBUserDefinedDataBlockPtr& spBlock : m_kBlocks)
        if (NSBStreamIO::EqualsNoCase(spBlock->GetName(), kName))
            return spBlock;
    return nullptr;
}

NSBUserDefinedDataBlock* NSBUserDefinedDataSet::GetBlock(std::string_view kName, bool bCreate)
{
    NSBUserDefinedDataBlock* pkBlock = FindBlock(kName);
    if (pkBlock)
    {
        if (bCreate)
        {
            ShaderFactory::ReportError(1, 1,
                                       "* WARNING: NSBUserDefinedDataSet::GetBlock\n"
                                       "    Block %s already in set\n"
                                       "    Create was true - POTENTIAL OVERWRITE ISSUE!\n",
                                       std::string(kName).c_str());
        }
        return pkBlock;
    }
    if (!bCreate)
        return nullptr;
    // The counted pointer in the list keeps the new block alive; the returned raw pointer adds no
    // reference.
    pkBlock = new NSBUserDefinedDataBlock(kName);
    m_kBlocks.emplace_back(pkBlock);
    return pkBlock;
}

NSBUserDefinedDataBlock* NSBUserDefinedDataSet::GetFirstBlock()
{
    m_uiCursor = 0;
    return GetNextBlock();
}

NSBUserDefinedDataBlock* NSBUserDefinedDataSet::GetNextBlock()
{
    // The cursor stops at the size of the list, so further calls after the last block keep
    // returning null.
    return m_uiCursor < m_kBlocks.size() ? static_cast<NSBUserDefinedDataBlock*>(m_kBlocks[m_uiCursor++])
                                         : nullptr;
}

bool NSBUserDefinedDataSet::SaveBinary(BinaryStream& kStream)
{
    if (!NSBStreamIO::WriteUInt32(kStream, GetBlockCount()))
    {
        ShaderFactory::ReportError(1, 1,
                                   "* ERROR: NSBUserDefinedDataSet::SaveBinary\n"
                                   "    Failed to write count!\n");
        return false;
    }
    for (const NSBUserDefinedDataBlockPtr& spBlock : m_kBlocks)
    {
        if (!spBlock->SaveBinary(kStream))
        {
            ShaderFactory::ReportError(1, 1,
                                       "* ERROR: NSBUserDefinedDataSet::SaveBinary\n"
                                       "    Failed to write block %s!\n",
                                       spBlock->GetName().c_str());
            return false;
        }
    }
    return true;
}

bool NSBUserDefinedDataSet::LoadBinary(BinaryStream& kStream)
{
    // With 1200 bytes left a count of 100 passes and 101 fails, before a single block is made.
    uint32_t uiCount = 0;
    // Name, program type and entry count at least.
    if (!NSBStreamIO::ReadCount(kStream, uiCount, 12))
    {
        ShaderFactory::ReportError(1, 0,
                                   "* ERROR: NSBUserDefinedDataSet::LoadBinary\n"
                                   "    Failed to read count!\n");
        return false;
    }
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        NSBUserDefinedDataBlockPtr spBlock = new NSBUserDefinedDataBlock;
        // The name is known only after the block has been read, so the duplicate check comes
        // second. On failure this block is released by its counted pointer, while the blocks read
        // before it stay in the set.
        if (!spBlock->LoadBinary(kStream) || FindBlock(spBlock->GetName()))
        {
            ShaderFactory::ReportError(1, 0,
                                       "* ERROR: NSBUserDefinedDataSet::LoadBinary\n"
                                       "    Failed to read block %2d of %2d\n",
                                       i, uiCount);
            return false;
        }
        m_kBlocks.push_back(spBlock);
    }
    return true;
}
