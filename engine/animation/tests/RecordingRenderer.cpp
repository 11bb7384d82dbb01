// The engine core's recording renderer, built into the animation tests so that geometry
// controllers can be watched through the draw path.
#include "engine/main/tests/RecordingRenderer.cpp"
