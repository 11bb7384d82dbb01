#pragma once
// The states an effect pass (or a sampler_state block) may assign, by the names effect files
// write them in (letter case ignored), with the kind of value each takes and the value names
// it accepts ("CullMode = CCW", "ColorArg1[0] = Texture | Complement").
#include <cstdint>
#include <string_view>

namespace platform::effect
{
enum class StateKind : uint8_t
{
    Render,
    TextureStage,
    Sampler,
    Texture,        // Texture[stage] = <texture parameter>
    SamplerBinding, // Sampler[stage] = <sampler parameter>
    VertexShader,
    PixelShader,
    Transform,
    VertexConstantF,
    VertexConstantI,
    VertexConstantB,
    PixelConstantF,
    PixelConstantI,
    PixelConstantB,
    FVF,
    LightEnable,
    Light,    // one field of D3DLIGHT9
    Material, // one field of D3DMATERIAL9
    NPatchMode,
};

enum class ValueType : uint8_t
{
    Dword,   // a number or value names joined by '|'
    Float,   // stored as the float's bits (render and stage states), or a float field
    Color,   // D3DCOLOR from a number or 3 or 4 floats
    Float4,  // a colour field (material, light)
    Float3,  // a vector field (light position, direction)
    Matrix,  // a transform
    Texture, // a texture parameter (or NULL)
    Sampler, // a sampler parameter
    Shader,  // compile ..., asm { ... }, NULL
    Floats,  // shader constants: float registers
    Ints,    // integer registers
    Bools,   // bool registers
};

struct NamedValue
{
    const char* name;
    uint32_t value;
};

struct StateInfo
{
    const char* name;
    StateKind kind;
    uint32_t state; // render, stage, sampler or transform state type; field number otherwise
    ValueType type;
    const NamedValue* names; // value names, ended by a null name; null: numbers only
    bool indexed;            // takes [index]
    uint32_t defaultValue;   // the device's value after creation (render and sampler states)
};

// Null when no state has that name.
const StateInfo* FindState(std::string_view name, bool inSamplerBlock);

// The device's default value of a texture stage state at a stage.
uint32_t TextureStageDefault(uint32_t type, uint32_t stage);

// Fields of the aggregated Light and Material states (StateInfo::state).
enum LightField : uint32_t
{
    LightType,
    LightDiffuse,
    LightSpecular,
    LightAmbient,
    LightPosition,
    LightDirection,
    LightRange,
    LightFalloff,
    LightAttenuation0,
    LightAttenuation1,
    LightAttenuation2,
    LightTheta,
    LightPhi,
};

enum MaterialField : uint32_t
{
    MaterialDiffuse,
    MaterialAmbient,
    MaterialSpecular,
    MaterialEmissive,
    MaterialPower,
};
} // namespace platform::effect
