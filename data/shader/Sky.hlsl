// The surroundings: sky dome, clouds, panorama and the exterior ground.
float4x4 WorldViewProj : register(c0);
float4 SkydomeColor : register(c4);
float4 LightColor : register(c5);
float4 Tex1Rows[4] : register(c6);  // "Tex1Transform", row by row
float4 Tex2Rows[4] : register(c10); // "Tex2Transform"
float4 TexBlendFac : register(c14);
sampler2D Map0 : register(s0);
sampler2D Map1 : register(s1);
sampler2D Map2 : register(s2);

struct ColouredVertex
{
    float4 position : POSITION;
    float4 color : COLOR0;
};

struct ColouredOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
};

// What the rasteriser hands the pixel program of the dome and the hills: the colour alone (a
// pixel program of this profile takes no position).
struct ColouredPixel
{
    float4 color : COLOR0;
};

struct CloudVertex
{
    float4 position : POSITION;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
};

struct GroundVertex
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
};

struct TexturedOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
    float2 uv2 : TEXCOORD2;
};

struct TexturedPixel
{
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
    float2 uv2 : TEXCOORD2;
};

// The dome's own shading scaled by the sky colour (the default colour leaves it as built).
ColouredOutput SkydomeVS(ColouredVertex v)
{
    ColouredOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.color = float4(saturate(v.color.rgb * SkydomeColor.rgb * 1.25), 1.0);
    return o;
}

ColouredOutput PanoramaVS(ColouredVertex v)
{
    ColouredOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.color = float4(v.color.rgb * LightColor.rgb, v.color.a);
    return o;
}

float4 ColouredPS(ColouredPixel p) : COLOR
{
    return p.color;
}

float2 Transformed(float2 uv, float4 rows[4])
{
    return uv.x * rows[0].xy + uv.y * rows[1].xy + rows[2].xy;
}

// Two cloud layers drifting apart, their sum masked towards the plane's rim.
TexturedOutput CloudsVS(CloudVertex v)
{
    TexturedOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.color = LightColor;
    o.uv0 = Transformed(v.uv0, Tex1Rows);
    o.uv1 = Transformed(v.uv0, Tex2Rows);
    o.uv2 = v.uv1;
    return o;
}

float4 CloudsPS(TexturedPixel p) : COLOR
{
    float cover = saturate(tex2D(Map0, p.uv0).r + tex2D(Map1, p.uv1).r - 0.3);
    return float4(p.color.rgb, cover * tex2D(Map2, p.uv2).r * 0.8);
}

// The skirt: the ground texture blended towards ice by the snow, fading with the vertex alpha.
TexturedOutput ExtAreaVS(GroundVertex v)
{
    TexturedOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.color = float4(LightColor.rgb, v.color.a);
    o.uv0 = v.uv0;
    o.uv1 = v.uv0;
    o.uv2 = v.uv0;
    return o;
}

// The skirt as its own solid background, at the far plane: it covers only what nothing nearer
// has covered yet.
TexturedOutput ExtAreaBackdropVS(GroundVertex v)
{
    TexturedOutput o;
    o.position = mul(v.position, WorldViewProj);
    o.position.z = o.position.w;
    o.color = float4(LightColor.rgb, 1.0);
    o.uv0 = v.uv0;
    o.uv1 = v.uv0;
    o.uv2 = v.uv0;
    return o;
}

float4 ExtAreaPS(TexturedPixel p) : COLOR
{
    float3 ground = lerp(tex2D(Map0, p.uv0).rgb, tex2D(Map1, p.uv1).rgb, saturate(TexBlendFac.x));
    return float4(ground * p.color.rgb, p.color.a);
}
