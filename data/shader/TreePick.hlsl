// The trees' picking pixels: the pick colour where the base map is solid; the render state's
// alpha test cuts the rest, so a click between two leaves finds what lies behind.
float4 PickColor : register(c0);
sampler2D BaseMap : register(s0);

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(PickColor.rgb, tex2D(BaseMap, uv).a);
}
