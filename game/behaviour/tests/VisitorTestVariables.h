#pragma once
// The visitor tests' access to an object's variables by name: the variable, made when the object
// has none (making one that exists would hand back a scratch value).
#include "game/world/GameObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace visitortest
{
#define VISITORTEST_VARIABLE(Function, Stem, Type)                                                 \
    inline Type& Function(GameObject& object, const std::string& name)                             \
    {                                                                                              \
        if (Type* value = object.Find##Stem##VariableByName(name))                                 \
            return *value;                                                                         \
        bool created = false;                                                                      \
        return object.Create##Stem##Variable(name, created);                                       \
    }
VISITORTEST_VARIABLE(FloatVar, Float, float)
VISITORTEST_VARIABLE(BoolVar, Bool, bool)
VISITORTEST_VARIABLE(PositionVar, Position, cPosition)
VISITORTEST_VARIABLE(IdsVar, ULongVector, std::vector<uint32_t>)
VISITORTEST_VARIABLE(CellsVar, CellList, std::vector<int32_t>)
VISITORTEST_VARIABLE(FloatsVar, FloatVector, std::vector<float>)
VISITORTEST_VARIABLE(Int64Var, Int64, int64_t)
VISITORTEST_VARIABLE(Vec3Var, Vec3, NiPoint3)
VISITORTEST_VARIABLE(NeedsVar, NeedList, std::vector<NeedCode>)
#undef VISITORTEST_VARIABLE
} // namespace visitortest
