/*
 * Gives the abstract palette its run-time type, its default construction and destruction, and a
 * viewer listing where inherited lines precede the title.
 */
#include "engine/main/NiAVObjectPalette.h"

#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiAVObjectPalette, NiObject);

NiAVObjectPalette::NiAVObjectPalette() = default;

NiAVObjectPalette::~NiAVObjectPalette() = default;

void NiAVObjectPalette::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiAVObjectPalette::ms_RTTI.GetName()));
}
