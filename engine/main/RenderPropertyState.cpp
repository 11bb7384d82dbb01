/*
 * Holds the properties in an array indexed by type code. Construction fills it with the defaults,
 * and each later SetProperty replaces the slot named by the property's own type, so the last one
 * set wins. The slots are counted pointers and keep their properties alive.
 */
#include "engine/main/RenderPropertyState.h"

RenderPropertyState::RenderPropertyState()
{
    Reset();
}

RenderPropertyState::RenderPropertyState(const RenderPropertyState& kOther) : NiRefObject(kOther)
{
    for (uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i)
        m_aspProps[i] = kOther.m_aspProps[i];
}

RenderPropertyState& RenderPropertyState::operator=(const RenderPropertyState& kOther)
{
    // A slot that already holds the same property is left alone (NiPointer's assignment).
    for (uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i)
        m_aspProps[i] = kOther.m_aspProps[i];
    return *this;
}

RenderPropertyState::~RenderPropertyState()
{
    for (uint32_t i = NiProperty::MAX_TYPES; i-- > 0;)
        m_aspProps[i] = nullptr;
}

void RenderPropertyState::Reset()
{
    for (uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i)
        m_aspProps[i] = NiProperty::GetDefaultProperty(i);
}

void RenderPropertyState::SetProperty(NiProperty* pkProperty)
{
    if (!pkProperty)
        return;
    const uint32_t uiType = pkProperty->GetType();
    // A type code beyond the array is dropped silently, as null is.
    if (uiType < NiProperty::MAX_TYPES)
        m_aspProps[uiType] = pkProperty;
}

uint32_t RenderPropertyState::GetProperties(NiProperty* apkProperties[NiProperty::MAX_TYPES]) const
{
    for (uint32_t i = 0; i < NiProperty::MAX_TYPES; ++i)
        apkProperties[i] = m_aspProps[i];
    // The raw pointers stay valid only while this state or another owner holds the properties.
    return NiProperty::MAX_TYPES;
}
