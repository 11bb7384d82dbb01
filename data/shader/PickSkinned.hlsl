// Skinned geometry to the screen: up to four bones a vertex (three weights given, the fourth
// the rest), each bone a 4 x 3 matrix from the skin to the world's frame of the skin.
float4x4 SkinWorldViewProj;
float4x3 Bones[20];

float4 main(float4 position : POSITION, float3 weights : BLENDWEIGHT,
            float4 indices : BLENDINDICES) : POSITION
{
    int4 bone = D3DCOLORtoUBYTE4(indices);
    float4 weight = float4(weights, 1.0 - weights.x - weights.y - weights.z);
    float3 skinned = mul(position, Bones[bone.x]) * weight.x;
    skinned += mul(position, Bones[bone.y]) * weight.y;
    skinned += mul(position, Bones[bone.z]) * weight.z;
    skinned += mul(position, Bones[bone.w]) * weight.w;
    return mul(float4(skinned, 1.0), SkinWorldViewProj);
}
