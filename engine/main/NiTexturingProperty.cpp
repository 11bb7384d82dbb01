#include "engine/main/NiTexturingProperty.h"

NiImplementRTTI(NiTexturingProperty, NiProperty);

NiTexturingProperty::NiTexturingProperty() = default;

NiTexturingProperty* NiTexturingProperty::GetDefault()
{
    return static_cast<NiTexturingProperty*>(GetDefaultProperty(TEXTURING));
}

NiObject* NiTexturingProperty::CreateClone(CloningProcess& kCloning)
{
    NiTexturingProperty* pkClone = new NiTexturingProperty;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}
