// Grass blades: world-space quads with the atlas in texture set 0, tinted by the light colour
// that the grass sets each frame. Alpha-blended grass fades by its vertex alpha ("AlphaBlend");
// alpha-tested grass keeps the atlas's alpha for the render state's test.
float4x4 WorldViewProj : register(c0);
float4 LightColor : register(c4);
bool AlphaBlend : register(b0);
sampler2D Atlas : register(s0);

struct GrassVertex
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

struct GrassOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

struct GrassPixel
{
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

GrassOutput GrassVS(GrassVertex v)
{
    GrassOutput o;
    o.position = mul(v.position, WorldViewProj);
    float fade = 1.0;
    if (AlphaBlend)
        fade = v.color.a;
    o.color = float4(LightColor.rgb, fade);
    o.uv = v.uv;
    return o;
}

float4 GrassPS(GrassPixel p) : COLOR
{
    float4 blade = tex2D(Atlas, p.uv);
    return float4(blade.rgb * p.color.rgb, blade.a * p.color.a);
}
