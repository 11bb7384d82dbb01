// A fixed-function effect of the kind the engine's effect library reads: parameters with
// semantics and annotations, two shader names with two implementations, a two-pass technique.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
#define MAX_BONES 20

row_major float4x4 WorldRows : WORLD;
float4x3 Bones[MAX_BONES] : SKINBONEMATRIX3;

float4 TintColor
<
    string UIWidget = "Color";
    string UIHelp = "Tint of the surface";
    float4 UIMin = {0, 0, 0, 0};
    float4 UIMax = {1, 1, 1, 1};
> = {0.5, 0.25, 1.0, 1.0};

float Glossiness
<
    float UIMin = 0.0;
    float UIMax = 8.0;
> = 2.5;

int AlphaCut : ATTRIBUTE = 128;
bool Hidden < bool hidden = true; > = true;
float Shininess : GLOBAL = 4.0;
float Time : TIME;
float3 LightDir = float3(0.0, -1.0, 0.0);
static const float kUnused = 3.0;
float NeverUsed = 1.0;

texture BaseMap
<
    string NTM = "base";
>;

texture DetailMap
<
    string name = "detail.dds";
    string type = "2D";
    int width = 64;
>;

sampler2D DetailSampler = sampler_state
{
    Texture = <DetailMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
};

technique Lit
<
    string shadername = "LitSurface";
    int implementation = 0;
    string description = "Two passes: base, then detail";
    string nbtmethod = "vav";
    bool usesnirenderstate = true;
>
{
    pass Base
    <
        string comment = "opaque";
    >
    {
        ZEnable = true;
        ZWriteEnable = TRUE;
        CullMode = CCW;
        AlphaTestEnable = true;
        AlphaRef = <AlphaCut>;
        AlphaFunc = GreaterEqual;
        TextureFactor = <TintColor>;
        Texture[0] = <BaseMap>;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse | Complement;
        WorldTransform[0] = <WorldRows>;
    }
    pass Detail
    {
        AlphaBlendEnable = true;
        SrcBlend = DestColor;
        DestBlend = Zero;
        ZWriteEnable = false;
        Sampler[1] = <DetailSampler>;
        MaterialDiffuse = <TintColor>;
        MaterialPower = <Glossiness>;
        VertexShaderConstantF[4] = <WorldViewProj>;
        PixelShaderConstantF[0] = {1.0, 0.5, 0.25};
    }
}

technique LitCheap
<
    string shadername = "LitSurface";
    int implementation = 1;
>
{
    pass P0
    {
        Lighting = false;
        FogEnable = false;
        TextureFactor = 0xFF808080;
    }
}

// Needs eight texture stages.
technique Layered
{
    pass P0
    {
        ColorOp[7] = SelectArg1;
        ColorArg1[7] = Current;
    }
}
