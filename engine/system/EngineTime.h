#pragma once
// The engine's elapsed-time clock, on the high-resolution counter of platform/win32/Clock.h.
// Its zero is the moment of the first call, whoever makes it.

// Seconds since the first call (which itself answers about 0).
double GetElapsedSeconds();

// Makes the next call the clock's new zero (tests use it with a manual clock).
void ResetElapsedSeconds();
