#pragma once
// What the behaviour tests share: an object's variables by name (the variable, made when the
// object has none: making one that exists would hand back a scratch value) and the simulated
// weather held at a value.
#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace behaviourtest
{
#define BEHAVIOURTEST_VARIABLE(Function, Stem, Type)                                               \
    inline Type& Function(GameObject& object, const std::string& name)                             \
    {                                                                                              \
        if (Type* value = object.Find##Stem##VariableByName(name))                                 \
            return *value;                                                                         \
        bool created = false;                                                                      \
        return object.Create##Stem##Variable(name, created);                                       \
    }
BEHAVIOURTEST_VARIABLE(FloatVar, Float, float)
BEHAVIOURTEST_VARIABLE(BoolVar, Bool, bool)
BEHAVIOURTEST_VARIABLE(ShortVar, Short, int16_t)
BEHAVIOURTEST_VARIABLE(PositionVar, Position, cPosition)
BEHAVIOURTEST_VARIABLE(IdsVar, ULongVector, std::vector<uint32_t>)
BEHAVIOURTEST_VARIABLE(CellsVar, CellList, std::vector<int32_t>)
BEHAVIOURTEST_VARIABLE(FloatsVar, FloatVector, std::vector<float>)
BEHAVIOURTEST_VARIABLE(Int64Var, Int64, int64_t)
BEHAVIOURTEST_VARIABLE(Vec3Var, Vec3, NiPoint3)
BEHAVIOURTEST_VARIABLE(NeedsVar, NeedList, std::vector<NeedCode>)
BEHAVIOURTEST_VARIABLE(LongVar, Long, int32_t)
BEHAVIOURTEST_VARIABLE(ULongVar, ULong, uint32_t)
BEHAVIOURTEST_VARIABLE(WStringVar, WString, std::u16string)
BEHAVIOURTEST_VARIABLE(AnimVar, AnimCode, AnimCode)
#undef BEHAVIOURTEST_VARIABLE

// The simulated weather held at the value.
inline void HoldWeather(float weather)
{
    CAIWeatherSystemImpl& w = AIWEATHERSYSTEM();
    w.GetSetting("minweather") = w.GetSetting("maxweather") = weather;
    const int64_t ticksPerDay = GLOBALDATE().GetTicksPerDay();
    GLOBALDATE().SetTicksPerDay(1);
    for (int i = 0; i < 10; ++i)
        w.UpdateWeather(EventData{});
    GLOBALDATE().SetTicksPerDay(ticksPerDay);
    ASSERT_NEAR(w.GetWeather(), weather, 1e-5f);
}
} // namespace behaviourtest
