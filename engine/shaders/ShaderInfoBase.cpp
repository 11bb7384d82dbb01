/*
 * Saves and loads the name followed by the description; both directions must keep this order, and
 * a failed name stops before the description.
 */
#include "engine/shaders/ShaderInfoBase.h"

#include "engine/shaders/NSBStreamIO.h"

ShaderInfoBase::~ShaderInfoBase() = default;

bool ShaderInfoBase::SaveBinary(BinaryStream& kStream)
{
    return NSBStreamIO::WriteString(kStream, m_kName) &&
           NSBStreamIO::WriteString(kStream, m_kDescription);
}

bool ShaderInfoBase::LoadBinary(BinaryStream& kStream)
{
    return NSBStreamIO::ReadString(kStream, m_kName) &&
           NSBStreamIO::ReadString(kStream, m_kDescription);
}
