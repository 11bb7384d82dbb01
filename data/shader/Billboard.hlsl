// Billboards: quads of the sprite pages, lit by the global light colour or unlit, and the pick
// pass that draws an object's billboard in its pick colour where the sprite is not transparent.
float4x4 WorldViewProj : register(c0);
float4 LightColor : register(c4);
float4 PickColor : register(c0);
sampler2D Page : register(s0);

struct SpriteVertex
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

struct SpriteOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

struct SpritePixel
{
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

struct PickVertex
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct PickOutput
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

SpriteOutput LitVS(SpriteVertex v)
{
    SpriteOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.color = float4(v.color.rgb * LightColor.rgb, v.color.a);
    o.uv = v.uv;
    return o;
}

SpriteOutput UnlitVS(SpriteVertex v)
{
    SpriteOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.color = v.color;
    o.uv = v.uv;
    return o;
}

float4 SpritePS(SpritePixel p) : COLOR
{
    return tex2D(Page, p.uv) * p.color;
}

PickOutput PickVS(PickVertex v)
{
    PickOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.uv = v.uv;
    return o;
}

float4 PickPS(float2 uv : TEXCOORD0) : COLOR
{
    clip(tex2D(Page, uv).a - 0.5);
    return PickColor;
}
