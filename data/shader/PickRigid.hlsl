// Rigid geometry to the screen, nothing else: the pick colour comes from the pixel program.
float4x4 WorldViewProj;

float4 main(float4 position : POSITION) : POSITION
{
    return mul(position, WorldViewProj);
}
