#pragma once
// The post-load pass of scene files before 10.1.0.104: path, look-at and roll controllers of
// each loaded scene tree become transform controllers with path or look-at interpolators.
class NifStream;
class NiObject;

void ConvertLegacyControllers(NifStream& kStream, NiObject* pkObject);
