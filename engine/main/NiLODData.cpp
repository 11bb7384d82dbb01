/*
 * Gives the abstract record its lifetime functions and a null-rejecting comparison.
 */
#include "engine/main/NiLODData.h"

NiImplementRTTI(NiLODData, NiObject);

NiLODData::NiLODData() = default;

NiLODData::~NiLODData() = default;

bool NiLODData::IsEqual(NiObject* pkObject)
{
    return pkObject != nullptr;
}
