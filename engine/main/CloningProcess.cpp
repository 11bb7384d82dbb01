/*
 * Sets up the two empty maps and the naming rule that one cloning operation carries along.
 */
#include "engine/main/CloningProcess.h"

uint32_t CloningProcess::DefaultCopyType = CloningProcess::COPY_NONE;
char CloningProcess::DefaultAppendChar = '$';

// The defaults are read at construction, so changing them affects later processes only.
CloningProcess::CloningProcess() : CloningProcess(DefaultCopyType, DefaultAppendChar) {}

CloningProcess::CloningProcess(uint32_t uiCopyType, char cAppendChar)
    : m_pkCloneMap(std::make_unique<NiTPointerMap<NiObject*, NiObject*>>(37)),
      m_pkProcessMap(std::make_unique<NiTPointerMap<NiObject*, bool>>(37)),
      m_uiCopyType(uiCopyType), m_cAppendChar(cAppendChar)
{
}

CloningProcess::~CloningProcess() = default;
