#pragma once
// A test hook: with TAMBER_TEST_SCREENSHOT naming a file, the first frame the renderer shows (or
// the frame numbered by TAMBER_TEST_SCREENSHOT_FRAME, counting from 1) is captured (through the
// renderer's screenshot) and written there as PNG, once per run.
class NiRenderer;

// False when nothing was written (no hook, already written, or the capture failed).
bool WriteTestScreenShot(NiRenderer* renderer);
