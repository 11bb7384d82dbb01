/*
 * Turns a contact record round in place; time and point, shared by both sides, stay.
 */
#include "engine/collision/ContactRecord.h"

#include <utility>

void ContactRecord::SwapSides()
{
    std::swap(m_pkRootA, m_pkRootB);
    std::swap(m_pkObjectA, m_pkObjectB);
    std::swap(m_kNormalA, m_kNormalB);
    for (int i = 0; i < 3; ++i)
        std::swap(m_apkTriangleA[i], m_apkTriangleB[i]);
}
