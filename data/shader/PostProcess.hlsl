// The bloom chain's pixel programs. The bright pass keeps what lies above the threshold, the
// blurs spread it with 13 Gaussian taps along one axis, and the bloom pass hands the blurred
// glow to the frame, which adds it to what is there.
sampler2D Base : register(s0);

float g_fContrast : register(c0);
float g_fBrightness : register(c1);
float g_fLuminance : register(c2);
float g_fThreshold : register(c3);
float g_fOffset : register(c4);
// 13 offsets and 13 weights, laid out as the rows of a 4 x 4 block each (the last three
// places unused).
float4x4 g_afPixelOffset : register(c5);
float4x4 g_afPixelWeight : register(c9);

struct QuadPixel
{
    float2 uv : TEXCOORD0;
};

// A picture's luminance above the threshold, steepened by the luminance factor; the kept
// colour is shaped by the contrast and lifted by the brightness.
float4 BrightPassPS(QuadPixel p) : COLOR
{
    float3 c = tex2D(Base, p.uv).rgb;
    float luminance = dot(c, float3(0.299, 0.587, 0.114));
    float keep = saturate((luminance - g_fThreshold) * g_fLuminance);
    float3 shaped = pow(max(c, 0.0001), g_fContrast) + g_fBrightness;
    return float4(shaped * keep, 1.0);
}

float TapOffset(int i)
{
    return g_afPixelOffset[i / 4][i - (i / 4) * 4];
}

float TapWeight(int i)
{
    return g_afPixelWeight[i / 4][i - (i / 4) * 4];
}

float4 Blur(float2 uv, float2 axis)
{
    float3 sum = float3(0.0, 0.0, 0.0);
    [unroll] for (int i = 0; i < 13; ++i)
        sum += tex2D(Base, uv + axis * TapOffset(i)).rgb * TapWeight(i);
    return float4(sum, 1.0);
}

float4 BlurXPS(QuadPixel p) : COLOR
{
    return Blur(p.uv, float2(1.0, 0.0));
}

float4 BlurYPS(QuadPixel p) : COLOR
{
    return Blur(p.uv, float2(0.0, 1.0));
}

// The glow, scaled by the colour offset; the pass adds it onto the frame.
float4 BloomPS(QuadPixel p) : COLOR
{
    return float4(tex2D(Base, p.uv).rgb * g_fOffset, 1.0);
}
