/*
 * Builds the small objects that the controller and B-spline tests animate, each call returning a
 * new one, so a test may write into its fixture without touching another's. MorphShape and
 * MorphData belong together: both have three vertices, and the "Base" target repeats the positions
 * of the shape. The expected numbers in the tests follow from the values here, so a change of one
 * has to be carried over to them.
 */
#include "ControllerTestSupport.h"

#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTriShapeData.h"

namespace ctltest
{
NiTexturingPropertyPtr TexturingWithMaps()
{
    NiTexturingPropertyPtr sp = new NiTexturingProperty;
    sp->SetBaseTexture(NiSourceTexture::CreateFromFile("base.tga", TextureFormatPrefs()));
    sp->SetShaderMap(0, new NiTexturingProperty::ShaderMap);
    return sp;
}

NiTriShapePtr MorphShape()
{
    NiPoint3* pkPoints = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    NiPoint2* pkTexture = new NiPoint2[3]{NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(0, 1)};
    uint16_t* pusList = new uint16_t[3]{0, 1, 2};
    return new NiTriShape(
        new NiTriShapeData(3, pkPoints, nullptr, nullptr, pkTexture, 1, 0, 1, pusList));
}

NiMorphDataPtr MorphData()
{
    std::vector<NiMorphData::MorphTarget> kTargets(2);
    kTargets[0].ReplaceTargetVerts(
        new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)});
    kTargets[0].SetName("Base");
    // A complete shape here; relative targets keep it as the offset (0, 0, 1) from the base.
    kTargets[1].ReplaceTargetVerts(
        new NiPoint3[3]{NiPoint3(0, 0, 1), NiPoint3(1, 0, 1), NiPoint3(0, 1, 1)});
    kTargets[1].SetName("Smile");
    kTargets[1].SetWeight(0.25f);
    NiMorphDataPtr sp = new NiMorphData;
    sp->ReplaceTargets(std::move(kTargets), 3);
    // Comes after ReplaceTargets, because it converts the positions already stored: vertex 1 of
    // "Smile" goes from (1, 0, 1) to (1, 0, 1) - (1, 0, 0) = (0, 0, 1).
    sp->SetRelativeTargets(true);
    return sp;
}

NiNodePtr NodeWithExtraData()
{
    NiNodePtr sp = new NiNode;
    sp->AddExtraData("Glow", new NiFloatExtraData(0.5f));
    const float afWave[3] = {1, 2, 3};
    sp->AddExtraData("Wave", new NiFloatsExtraData(3, afWave));
    sp->AddExtraData("Tint", new NiColorExtraData(NiColorA(1, 0, 0, 1)));
    return sp;
}

NiBSplineDataPtr SplinePool()
{
    NiBSplineDataPtr sp = new NiBSplineData;
    const float afFloats[4] = {0, 0, 10, 10};
    sp->AppendControlPoints(afFloats, 4, 1);
    const float afRotations[16] = {1, 0, 0, 0, 1, 0, 0, 0, 0.7f, 0, 0, 0.7f, 0, 0, 0, 1};
    // The four floats before it fill places 0 to 3, which is why the rotations start at handle 4.
    sp->AppendControlPoints(afRotations, 4, 4);
    // The second compact call overwrites the pair from the first, and neither pair is returned to
    // the caller.
    float fOffset, fHalfRange;
    sp->AppendCompactControlPoints(afFloats, 4, 1, fOffset, fHalfRange);
    sp->AppendCompactControlPoints(afRotations, 4, 4, fOffset, fHalfRange);
    return sp;
}
} // namespace ctltest
