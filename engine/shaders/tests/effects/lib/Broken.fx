technique Broken { pass P0 { ZEnable = ; } }
