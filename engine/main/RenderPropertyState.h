#pragma once
// One property per type code: the render state of a geometry object, built by the property
// pass from the default properties and the properties met on the way down from the root.
// After construction no slot is null while the default properties exist; slot i holds the
// default instance of type i or a property whose GetType is i.
#include "engine/main/NiProperty.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>

class RenderPropertyState : public NiRefObject
{
public:
    // Every slot takes the default instance of its type.
    RenderPropertyState();
    // Every slot takes the other state's property.
    RenderPropertyState(const RenderPropertyState& kOther);
    RenderPropertyState& operator=(const RenderPropertyState& kOther);
    // Releases the slots from the last to the first.
    ~RenderPropertyState() override;

    // Slot by slot, in type-code order, the default instance of its type.
    void Reset();
    // Stores the property in the slot of its type; null is ignored.
    void SetProperty(NiProperty* pkProperty);
    // The slot's property (not counted); null for a code of 12 or more.
    NiProperty* GetProperty(uint32_t uiType) const
    {
        return uiType < NiProperty::MAX_TYPES ? static_cast<NiProperty*>(m_aspProps[uiType])
                                              : nullptr;
    }
    NiProperty* operator[](uint32_t uiType) const { return GetProperty(uiType); }
    // Copies the 12 slot pointers (not counted) in type-code order; returns 12.
    uint32_t GetProperties(NiProperty* apkProperties[NiProperty::MAX_TYPES]) const;

private:
    NiPropertyPtr m_aspProps[NiProperty::MAX_TYPES];
};

typedef NiPointer<RenderPropertyState> RenderPropertyStatePtr;
