#pragma once
// Reading and writing the navigation variables of an object for the navigation's own files: an
// absent variable reads as its kind's default (or the default given), and a write to an absent
// variable changes nothing. Animation codes are checked before anything indexes a table with
// them: a code outside the tables reads as 0, with a console entry.
#include "game/ai/AnimCodes.h"
#include "game/world/GameObject.h"

#include "engine/main/NiPoint3.h"
#include "platform/pathengine/Position.h"

#include <cstdint>
#include <string>

namespace navvar
{
inline float GetFloat(const GameObject& o, int32_t id, float absent = 0.0f)
{
    bool found = false;
    const float& value = o.FindFloatVariable(id, found);
    return found ? value : absent;
}
inline void SetFloat(GameObject& o, int32_t id, float value)
{
    if (float* p = o.FindFloatVariable(id))
        *p = value;
}
inline bool GetBool(const GameObject& o, int32_t id)
{
    return o.GetBoolVariable(id);
}
inline void SetBool(GameObject& o, int32_t id, bool value)
{
    if (bool* p = o.FindBoolVariable(id))
        *p = value;
}
inline NiPoint3 GetVec3(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindVec3Variable(id, found);
}
inline void SetVec3(GameObject& o, int32_t id, const NiPoint3& value)
{
    if (NiPoint3* p = o.FindVec3Variable(id))
        *p = value;
}
inline cPosition GetPos(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindPositionVariable(id, found);
}
inline void SetPos(GameObject& o, int32_t id, const cPosition& value)
{
    if (cPosition* p = o.FindPositionVariable(id))
        *p = value;
}
inline int32_t GetLong(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindLongVariable(id, found);
}
inline void SetLong(GameObject& o, int32_t id, int32_t value)
{
    if (int32_t* p = o.FindLongVariable(id))
        *p = value;
}
inline int16_t GetShort(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindShortVariable(id, found);
}
inline void SetShort(GameObject& o, int32_t id, int16_t value)
{
    if (int16_t* p = o.FindShortVariable(id))
        *p = value;
}
// Object ids are unsigned in the tables; the cell-object interactors -1 to -7 read back
// negative.
inline int32_t GetObjectId(const GameObject& o, int32_t id)
{
    bool found = false;
    return static_cast<int32_t>(o.FindULongVariable(id, found));
}
inline void SetObjectId(GameObject& o, int32_t id, int32_t value)
{
    if (uint32_t* p = o.FindULongVariable(id))
        *p = static_cast<uint32_t>(value);
}
inline std::string GetString(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindStringVariable(id, found);
}
// The animation code of the variable; a code outside the tables counts as 0 (console entry).
AnimCode GetAnim(const GameObject& o, int32_t id);
inline void SetAnim(GameObject& o, int32_t id, int32_t code)
{
    if (AnimCode* p = o.FindAnimCodeVariable(id))
        *p = static_cast<AnimCode>(code);
}
} // namespace navvar
