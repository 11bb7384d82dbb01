#pragma once
// One shader block of the text shader being compiled: holds its binary shader description
// until the compiler has stored it.
#include "engine/shaders/NSBShader.h"

class NSFShaderHolder
{
public:
    NSFShaderHolder() : m_spShader(new NSBShader) {}
    NSBShader* GetShader() const { return m_spShader; }

private:
    NSBShaderPtr m_spShader;
};
