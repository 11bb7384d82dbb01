// Programmable passes: HLSL compiled per profile, and assembly blocks.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Tint = {1.0, 0.5, 0.25, 1.0};
float Unused = 2.0;
texture BaseMap;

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
    o.color = Tint;
    return o;
}

float4 MainPS(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    return tex2D(BaseSampler, uv) * color;
}

technique Shaded
{
    pass P0
    {
        ZEnable = true;
        VertexShader = compile vs_2_0 MainVS();
        PixelShader = compile ps_2_0 MainPS();
    }
}

technique Model3
{
    pass P0
    {
        VertexShader = compile vs_3_0 MainVS();
        PixelShader = compile ps_3_0 MainPS();
    }
}

technique Assembled
{
    pass P0
    {
        VertexShader = asm
        {
            vs_1_1
            dcl_position v0
            m4x4 oPos, v0, c0
        };
        PixelShader = asm
        {
            ps_1_1
            mov r0, c0
        };
        VertexShaderConstantF[0] = <WorldViewProj>;
        PixelShaderConstantF[0] = <Tint>;
    }
}
