#pragma once
// The engine's replaceable message box. Callers read the pointer, show nothing when it is null
// and otherwise call it with a text, a caption and a value that the default ignores. The
// default shows a topmost box with an OK button (platform/win32/MessageBox.h) and answers 0.
#include <cstdint>

using EngineMessageBoxFunction = int (*)(const char* text, const char* caption, uint32_t value);

extern EngineMessageBoxFunction EngineMessageBox;

int DefaultEngineMessageBox(const char* text, const char* caption, uint32_t value);
