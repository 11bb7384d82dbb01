#include "engine/dx9/NiD3DShaderFactory.h"

#include <cstring>
#include <map>
#include <string>

namespace
{
// Name to entry; every entry in the table holds the references its users took.
std::map<std::string, NiD3DShaderFactory::GlobalConstantEntry*>& Table()
{
    static std::map<std::string, NiD3DShaderFactory::GlobalConstantEntry*> s_kTable;
    return s_kTable;
}
} // namespace

NiD3DShaderFactory::GlobalConstantEntry::GlobalConstantEntry(const char* pcName, uint32_t uiType)
    : m_uiType(uiType)
{
    const size_t uiLen = pcName ? std::strlen(pcName) : 0;
    m_pcName.reset(new char[uiLen + 1]);
    if (uiLen)
        std::memcpy(m_pcName.get(), pcName, uiLen);
    m_pcName[uiLen] = '\0';
}

NiD3DShaderFactory::GlobalConstantEntry::~GlobalConstantEntry() = default;

void NiD3DShaderFactory::GlobalConstantEntry::SetData(uint32_t uiSize, const void* pvSource)
{
    if (uiSize > m_uiDataSize)
    {
        m_pucData.reset();
        m_uiDataSize = uiSize;
    }
    if (!m_pucData)
        m_pucData.reset(new uint8_t[m_uiDataSize]());
    if (pvSource && uiSize)
        std::memcpy(m_pucData.get(), pvSource, uiSize);
}

NiD3DShaderFactory::GlobalConstantEntry*
NiD3DShaderFactory::FindGlobalShaderConstant(const char* pcName)
{
    if (!pcName)
        return nullptr;
    auto it = Table().find(pcName);
    return it == Table().end() ? nullptr : it->second;
}

bool NiD3DShaderFactory::RegisterGlobalShaderConstant(const char* pcName, uint32_t uiType,
                                                      uint32_t uiSize, const void* pvData)
{
    if (!pcName)
        return false;
    if (GlobalConstantEntry* pkEntry = FindGlobalShaderConstant(pcName))
    {
        if (pkEntry->GetType() != uiType)
            return false;
        pkEntry->IncRefCount();
        return true;
    }
    auto* pkEntry = new GlobalConstantEntry(pcName, uiType);
    pkEntry->SetData(uiSize, pvData);
    pkEntry->IncRefCount();
    Table()[pcName] = pkEntry;
    return true;
}

bool NiD3DShaderFactory::ReleaseGlobalShaderConstant(const char* pcName)
{
    if (!pcName)
        return false;
    auto it = Table().find(pcName);
    if (it == Table().end())
        return false;
    GlobalConstantEntry* pkEntry = it->second;
    if (pkEntry->GetRefCount() == 1)
        Table().erase(it);
    pkEntry->DecRefCount();
    return true;
}

bool NiD3DShaderFactory::UpdateGlobalShaderConstant(const char* pcName, uint32_t uiSize,
                                                    const void* pvData)
{
    GlobalConstantEntry* pkEntry = FindGlobalShaderConstant(pcName);
    if (!pkEntry)
        return false;
    pkEntry->SetData(uiSize, pvData);
    return true;
}

bool NiD3DShaderFactory::GetGlobalShaderConstant(const char* pcName, uint32_t& uiSize,
                                                 const void*& pvData)
{
    GlobalConstantEntry* pkEntry = FindGlobalShaderConstant(pcName);
    if (!pkEntry)
        return false;
    uiSize = pkEntry->GetDataSize();
    pvData = pkEntry->GetData();
    return true;
}

void NiD3DShaderFactory::ReleaseAllGlobalShaderConstants()
{
    while (!Table().empty())
    {
        const std::string kName = Table().begin()->first;
        ReleaseGlobalShaderConstant(kName.c_str());
    }
}
