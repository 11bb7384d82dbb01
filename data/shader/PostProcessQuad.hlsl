// The bloom chain's screen quads: pixel positions through the screen camera, texture set 0
// passed on.
float4x4 WorldViewProj : register(c0);

struct QuadVertex
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

QuadVertex QuadVS(QuadVertex v)
{
    QuadVertex o;
    o.position = mul(v.position, WorldViewProj);
    o.uv = v.uv;
    return o;
}
