#pragma once
// The number and label texts the object-information panel and its sub-panels write.
#include "game/data/Conversions.h"
#include "game/gui/LanguageImpl.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace paneltext
{
inline std::u16string Int(int64_t value)
{
    return NarrowToWide(std::to_string(value));
}

// A float in the default stream format: six significant digits, no trailing zeros.
inline std::u16string Float(double value)
{
    std::ostringstream stream;
    stream << value;
    return NarrowToWide(stream.str());
}

inline std::u16string Text16(std::u16string_view label)
{
    return LANGUAGE().GetText(label);
}
} // namespace paneltext
