#pragma once
// What a contact callback receives about one contact: the two scene roots given to the
// traversal, the two objects in contact, the time of first contact within the step, the
// contact point, the unit normal at each object (A's pointing towards B) and, for triangle
// contacts, the world positions of each touching triangle's vertices (null otherwise).
#include "engine/main/NiPoint3.h"

class NiAVObject;

struct ContactRecord
{
    NiAVObject* m_pkRootA = nullptr;
    NiAVObject* m_pkRootB = nullptr;
    NiAVObject* m_pkObjectA = nullptr;
    NiAVObject* m_pkObjectB = nullptr;
    float m_fTime = 0.0f;
    NiPoint3 m_kPoint;
    NiPoint3 m_kNormalA;
    NiPoint3 m_kNormalB;
    const NiPoint3* m_apkTriangleA[3] = {nullptr, nullptr, nullptr};
    const NiPoint3* m_apkTriangleB[3] = {nullptr, nullptr, nullptr};

    // Exchanges the A and B halves (roots, objects, normals, triangles).
    void SwapSides();
};
