/*
 * Provides the shared base of the render properties: controller updates, one default instance per
 * type code, and flag loading that hides a change in the file format. The defaults exist only
 * between CreateDefaultProperties and ReleaseDefaultProperties. In older files LoadBinary stores a
 * flags word in the stream object, and LoadFlags picks the wanted bits from it afterwards.
 */
#include "engine/main/NiProperty.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiDitherProperty.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiRendererSpecificProperty.h"
#include "engine/main/NiShadeProperty.h"
#include "engine/main/NiSpecularProperty.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiProperty, NiObjectNET);

namespace
{
// The default instance of each type code, valid between the core library's initialise and
// shut-down functions.
NiPropertyPtr s_aspDefaults[NiProperty::MAX_TYPES];
} // namespace

NiProperty::NiProperty() = default;

NiProperty::~NiProperty() = default;

// Passes the time to each attached controller in list order. The next link is read after a
// controller's update, so that update must not destroy the controller.
void NiProperty::Update(float fTime)
{
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNext())
        pkController->Update(fTime);
}

// Returns a pointer without adding a reference. It is null for a code out of range and for a slot
// that is not filled.
NiProperty* NiProperty::GetDefaultProperty(uint32_t uiType)
{
    return uiType < MAX_TYPES ? static_cast<NiProperty*>(s_aspDefaults[uiType]) : nullptr;
}

// Calling it again replaces the instances and drops the table's references to the old ones. A new
// type code needs a line here, or its slot stays null.
void NiProperty::CreateDefaultProperties()
{
    s_aspDefaults[ALPHA] = new NiAlphaProperty;
    s_aspDefaults[DITHER] = new NiDitherProperty;
    s_aspDefaults[FOG] = new NiFogProperty;
    s_aspDefaults[MATERIAL] = new NiMaterialProperty;
    s_aspDefaults[RENDERER_SPECIFIC] = new NiRendererSpecificProperty;
    s_aspDefaults[SHADE] = new NiShadeProperty;
    s_aspDefaults[SPECULAR] = new NiSpecularProperty;
    s_aspDefaults[STENCIL] = new NiStencilProperty;
    s_aspDefaults[TEXTURING] = new NiTexturingProperty;
    s_aspDefaults[VERTEX_COLOR] = new NiVertexColorProperty;
    s_aspDefaults[WIREFRAME] = new NiWireframeProperty;
    s_aspDefaults[ZBUFFER] = new NiZBufferProperty;
}

// Only the table's references go away; a default still held elsewhere lives on until that holder
// releases it.
void NiProperty::ReleaseDefaultProperties()
{
    for (NiPropertyPtr& spDefault : s_aspDefaults)
        spDefault = nullptr;
}

// Newer files store a flags word per property, returned whole with the mask ignored. For older
// ones the mask selects bits of the shared word: 0x13 with mask 0x3 gives 0x3.
// NiProperty::LoadBinary must have run for the same property first, or the bits belong to another
// one.
uint16_t NiProperty::LoadFlags(NifStream& kStream, uint16_t usLegacyMask)
{
    if (kStream.GetFileVersion() >= kOwnFlagsVersion)
    {
        uint16_t usFlags = 0;
        kStream.ReadValue(usFlags);
        return usFlags;
    }
    return static_cast<uint16_t>(kStream.GetLegacyPropertyFlags() & usLegacyMask);
}

char* NiProperty::FormatViewerEnum(const char* pcLabel, const char* const* ppcNames,
                                   uint32_t uiCount, uint32_t uiValue)
{
    // A value past the end of the name table shows as empty text instead of indexing beyond it.
    return FormatViewerString(pcLabel, uiValue < uiCount ? ppcNames[uiValue] : "");
}

void NiProperty::CopyMembers(NiProperty* pkDest, CloningProcess& kCloning)
{
    NiObjectNET::CopyMembers(pkDest, kCloning);
}

void NiProperty::LoadBinary(NifStream& kStream)
{
    NiObjectNET::LoadBinary(kStream);
    // The old word sits right after the base data, so it must be consumed here even if no derived
    // class asks for it; otherwise later reads would be shifted by two bytes.
    if (kStream.GetFileVersion() < kOwnFlagsVersion)
    {
        uint16_t usLegacy = 0;
        kStream.ReadValue(usLegacy);
        kStream.SetLegacyPropertyFlags(usLegacy);
    }
}

void NiProperty::LinkObject(NifStream& kStream)
{
    NiObjectNET::LinkObject(kStream);
}

bool NiProperty::RegisterStreamables(NifStream& kStream)
{
    return NiObjectNET::RegisterStreamables(kStream);
}

// Writes no flags word, which matches the newer form, where LoadBinary does not expect one at this
// place.
void NiProperty::SaveBinary(NifStream& kStream)
{
    NiObjectNET::SaveBinary(kStream);
}

bool NiProperty::IsEqual(NiObject* pkObject)
{
    return NiObjectNET::IsEqual(pkObject);
}

void NiProperty::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObjectNET::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiProperty::ms_RTTI.GetName()));
}
