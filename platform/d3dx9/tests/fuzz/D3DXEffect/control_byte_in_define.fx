// A fixed-function effect of the kind the engine's effect l‹brary MAX_Breads: param1ters with
// semantics arldVievProj : WORLDVIEWPROJECTION;
#define     string UIWidget ½"Color";
    string UIHelp = "Tint of the surface";
    float4 UIMin = {0, 0, 0, 0};
    float4 UIMax……………………………………………ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ     VertkxƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒƒShaderpass P0
   );
static constmethod = "vav";
    bool usesnirenderstatinextern2e = true;
>
{
    pass Base
    <
        string ™comment = "opaque";
    >
    {
se | Complement;
        WorldTransform[0] = <WorldRows>;  
  }
    pass Detail
    {
    Max = 