/*
 * Keeps named application values as entries of list 0 of a constant map and refuses a key that is
 * already there. In a stream the block's name comes first and the inherited map follows, so both
 * directions must keep that order; a failed name stops the map from being touched.
 */
#include "engine/shaders/NSBUserDefinedDataBlock.h"

#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBStreamIO.h"

NSBUserDefinedDataBlock::NSBUserDefinedDataBlock(std::string_view kName)
    : NSBConstantMap(0), m_kName(kName)
{
}

NSBUserDefinedDataBlock::~NSBUserDefinedDataBlock() = default;

bool NSBUserDefinedDataBlock::SaveBinary(BinaryStream& kStream)
{
    return NSBStreamIO::WriteString(kStream, m_kName) && NSBConstantMap::SaveBinary(kStream);
}

bool NSBUserDefinedDataBlock::LoadBinary(BinaryStream& kStream)
{
    return NSBStreamIO::ReadString(kStream, m_kName) && NSBConstantMap::LoadBinary(kStream);
}

bool NSBUserDefinedDataBlock::AddEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiSize,
                                       uint32_t uiStride, const void* pvData, bool bCopy)
{
    // The lookup and the %s of the message need a real text, so a null key counts as an empty one
    // there.
    const char* pcText = pcKey ? pcKey : "";
    if (GetEntryByKey(pcText))
    {
        ShaderFactory::ReportError(1, 1,
                                   "* ERROR: NSBUserDefinedDataBlock::AddEntry\n"
                                   "    Failed to add entry %s\n"
                                   "    It already exists!\n",
                                   pcText);
        return false;
    }
    m_akLists[0].emplace_back(CreateEntry(pcKey, uiFlags, 0, 0xFFFFFFFF, 1, nullptr, uiSize,
                                          uiStride, pvData, bCopy));
    return true;
}
