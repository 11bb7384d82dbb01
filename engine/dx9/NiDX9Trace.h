#pragma once
// The resource code's debug trace: every device failure is described here ("<Class>::<Method>>
// ..."), formatted and then dropped; there is no output.
void NiDX9Trace(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
