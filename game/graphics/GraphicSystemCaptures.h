#pragma once
// What the graphic system keeps for picking and screenshots: the colour picker and the
// screenshot writer. Shared by GraphicSystemPicking.cpp and Screenshots.cpp only.
#include "game/graphics/ColorPicker.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/ScreenshotWriter.h"

#include <memory>

struct GraphicSystemImpl::Captures
{
    NiPointer<ColorPicker> picker;
    std::unique_ptr<ScreenshotWriter> writer;
};
