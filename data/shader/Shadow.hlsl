// Shadow meshes: positions already in world space, texture set 0 along the shadow camera.
float4x4 WorldViewProj : register(c0);
sampler2D ShadowMap : register(s0);

struct ShadowVertex
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct ShadowOutput
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct ShadowPixel
{
    float2 uv : TEXCOORD0;
};

ShadowOutput ShadowVS(ShadowVertex v)
{
    ShadowOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.uv = v.uv;
    return o;
}

// The rendered caster is white on black: white darkens the ground by half.
float4 ShadowPS(ShadowPixel p) : COLOR
{
    float shade = 1.0 - 0.5 * tex2D(ShadowMap, p.uv).r;
    return float4(shade, shade, shade, 1.0);
}

// A tree's shadow texture covers the shadow with its alpha.
float4 ShadowPlantPS(ShadowPixel p) : COLOR
{
    float shade = 1.0 - 0.5 * tex2D(ShadowMap, p.uv).a;
    return float4(shade, shade, shade, 1.0);
}
