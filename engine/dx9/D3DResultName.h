#pragma once
// The published name of a device result code, for the failure texts of the resource code
// ("NiDX9SourceTextureData::CopyDataToSurface> Failed GetSurfaceLevel - %s").
#include "platform/d3d9/D3D9Types.h"

// A static text: the code's name for the failure codes the device reports, "UNKNOWN!" for
// anything else (success included).
const char* D3DResultName(platform::HRESULT hr);
