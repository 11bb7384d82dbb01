// The engine core's recording renderer, built into the animation tests so that geometry
// controllers can be watched through the draw path.
//
// GCC 12 reports false -Warray-bounds and -Wstringop-overread inside std::string when it
// inlines the recorder's push_back of short literals in optimised builds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include "engine/main/tests/RecordingRenderer.cpp"
