#pragma once
// A rectangle given by its left, right, top and bottom edges: target fractions for viewports
// (float), pixels for screen copies (unsigned).
#include <cstdint>

template <class T> struct NiRect
{
    T m_left{};
    T m_right{};
    T m_top{};
    T m_bottom{};

    constexpr NiRect() = default;
    constexpr NiRect(T left, T right, T top, T bottom)
        : m_left(left), m_right(right), m_top(top), m_bottom(bottom)
    {
    }
    bool operator==(const NiRect& kOther) const
    {
        return m_left == kOther.m_left && m_right == kOther.m_right && m_top == kOther.m_top &&
               m_bottom == kOther.m_bottom;
    }
    bool operator!=(const NiRect& kOther) const { return !(*this == kOther); }
};
