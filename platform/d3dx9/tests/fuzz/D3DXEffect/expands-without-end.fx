#define MAX_B#define MAX_BONES [MAX_BONES
MAX_B// A fixed-f
texturOe seNESMap
<
  string  AddressamplONES [MAX_BONES
MAX_B// A fixed-f
texturOe seNESMap
<
  string  Addressampler2Dmp;
m;
