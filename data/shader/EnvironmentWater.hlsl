// Water surface programs. The tile mesh is flat; each vertex carries its water cell's values
// of the last two visual updates: texture set 1 the surface height (previous, current), set 2
// the water amount (previous, current). The surface is lifted to the height blended by
// "EWNormIntegrationStepOffset"; a cell without water is drawn fully transparent.
float4x4 WorldViewProj : register(c0);
float4 EW_WATER_COLOR : register(c4);
float4 EWNormIntegrationStepOffset : register(c5);
float4 SunLightAmbient : register(c6);
float4 SunLightDiffuse : register(c7);
sampler2D WaterMap : register(s0);

struct WaterVertex
{
    float4 position : POSITION;
    float2 tiling : TEXCOORD0;
    float2 height : TEXCOORD1;
    float2 amount : TEXCOORD2;
};

struct WaterOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 tiling : TEXCOORD0;
};

struct WaterPixel
{
    float4 color : COLOR0;
    float2 tiling : TEXCOORD0;
};

WaterOutput WaterVS(WaterVertex v)
{
    WaterOutput o;
    float blend = saturate(EWNormIntegrationStepOffset.x);
    float4 p = v.position;
    p.z = lerp(v.height.x, v.height.y, blend);
    o.position = mul(p, WorldViewProj);
    float amount = lerp(v.amount.x, v.amount.y, blend);
    float3 light = saturate(SunLightAmbient.rgb + SunLightDiffuse.rgb);
    o.color = float4(EW_WATER_COLOR.rgb * light, amount > 0.011 ? 0.8 : 0.0);
    o.tiling = v.tiling;
    return o;
}

float4 WaterPS(WaterPixel p) : COLOR
{
    float3 ripples = tex2D(WaterMap, p.tiling).rgb;
    return float4(p.color.rgb * (0.7 + 0.6 * ripples), p.color.a);
}
