#pragma once
// What the text formatting needs to measure: a font selected by face and height, then the
// width of one character in it. The font cache answers; tests put a fixed-width measure in.
#include <cstdint>
#include <string>

class CharacterMeasure
{
public:
    virtual ~CharacterMeasure() = default;
    virtual void SelectFont(const std::string& faceName, uint16_t height) = 0;
    // The width in pixels of the one character, with the DrawTextW format.
    virtual uint16_t GetCharWidth(const char16_t* character, uint32_t format) = 0;
};
