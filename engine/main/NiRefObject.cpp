/*
 * Keeps the live-object count: both constructors add one, the destructor takes one away.
 */
#include "engine/main/NiRefObject.h"

std::atomic<int32_t> NiRefObject::TotalObjectCount{0};

NiRefObject::NiRefObject()
{
    TotalObjectCount.fetch_add(1);
}

NiRefObject::NiRefObject(const NiRefObject&)
{
    TotalObjectCount.fetch_add(1);
}

NiRefObject::~NiRefObject()
{
    TotalObjectCount.fetch_sub(1);
}
