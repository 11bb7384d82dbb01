// Parameters given their values per draw.
float Time : time;
float SinTime : sin_time;
float4 AllTimes : time_sin_cos_tan;
float4 Diffuse : MaterialDiffuse;
float4x4 DecalTex : TexTransformDecal < int NTMIndex = 2; >;
float4x4 DarkTex : TexTransformDark;
float4x3 Bones[20] : SKINBONEMATRIX3;
float4x4 GColumns : GLOBAL;
row_major float4x4 GRows : GLOBAL;
float4 Extra;
float4 ExtraColor;
float ExtraFloat;
float4x4 World : WORLD;

technique Values
{
    pass P0 { ZEnable = true; }
}
