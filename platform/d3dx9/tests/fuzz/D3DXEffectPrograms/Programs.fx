// Two programmable passes reading the same vertex inputs; the second pass adds a colour input.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Tint = {1.0, 0.5, 0.25, 1.0};
float Time : time;
texture BaseMap < string NTM = "base"; >;

sampler2D BaseSampler = sampler_state
{
    Texture = <BaseMap>;
    MinFilter = Linear;
    MagFilter = Linear;
};

struct VSOut
{
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

VSOut MainVS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProj);
    o.uv = uv;
    o.color = Tint * (0.5 + 0.5 * sin(Time));
    return o;
}

VSOut TintVS(float4 pos : POSITION, float2 uv : TEXCOORD0, float4 color : COLOR0)
{
    VSOut o;
    o.pos = mul(pos, WorldViewProj);
    o.uv = uv;
    o.color = color * Tint;
    return o;
}

float4 MainPS(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    return tex2D(BaseSampler, uv) * color;
}

technique Textured < string shadername = "Programs"; >
{
    pass P0
    {
        ZEnable = true;
        CullMode = None;
        VertexShader = compile vs_2_0 MainVS();
        PixelShader = compile ps_2_0 MainPS();
    }
    pass P1
    {
        ZEnable = true;
        CullMode = None;
        AlphaBlendEnable = true;
        VertexShader = compile vs_2_0 TintVS();
        PixelShader = compile ps_2_0 MainPS();
    }
}
