%{
// The text-shader grammar: one or more shader blocks, each becoming a binary shader
// description through the statement operations of NSFParseContext. Blocks nest strictly
// (implementation in shader, requirements and passes in implementation, stages and samplers in
// passes); the actions marked "on open" run once a block's opening brace has been read.
#include "engine/shaders/NSFParseContext.h"
#include "engine/shaders/NSFParser.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#define CTX NSFParseContext::Get()
// Stack growth stays on the machine stack, so that nothing is left behind when the scanner
// gives up in the middle of a parse.
#define YYSTACK_USE_ALLOCA 1
// The parser's own texts as the error report shows them.
#define YY_(Message) NSFParserText(Message)

int nsflex();
void nsferror(const char* pcMessage);

namespace
{
const char* NSFParserText(const char* pcMessage)
{
    const std::string_view kMessage(pcMessage);
    if (kMessage == "memory exhausted")
        return "parser stack overflow";
    return pcMessage;
}
uint32_t FloatBits(float fValue)
{
    uint32_t uiBits = 0;
    std::memcpy(&uiBits, &fValue, sizeof(uiBits));
    return uiBits;
}

// A state statement's value; an attribute reference stores nothing.
void StoreValue(uint32_t uiState, int64_t iValue, uint32_t uiSave)
{
    if (iValue >= 0)
        CTX.StoreState(uiState, static_cast<uint32_t>(iValue), uiSave != 0);
}

// The sign flags of a sampler's colour channels from the letters of a name.
uint32_t ColorSign(const char* pcName)
{
    uint32_t uiFlags = 0;
    for (; *pcName; ++pcName)
    {
        switch (*pcName)
        {
        case 'r': case 'R': uiFlags |= 0x20000000u; break;
        case 'g': case 'G': uiFlags |= 0x40000000u; break;
        case 'b': case 'B': uiFlags |= 0x80000000u; break;
        case 'a': case 'A': uiFlags |= 0x10000000u; break;
        default: break;
        }
    }
    return uiFlags;
}
} // namespace
%}

%define api.prefix {nsf}
%define parse.error verbose

%union {
    uint32_t u;
    float f;
    const char* s;
    int64_t v; /* a state value, or -1 for an attribute reference (nothing stored) */
}

%token NSF_END 0 "$end"
%token EOLN
%token <s> PATH
%token L_ACCOLADE R_ACCOLADE L_PARENTHESE R_PARENTHESE L_BRACKET R_BRACKET
%token L_ANGLEBRACKET R_ANGLEBRACKET OR ASSIGN COMMA UNDERSCORE ASTERIK FORWARDSLASH PLUS MINUS
%token <u> N_HEX
%token <f> N_FLOAT
%token <u> N_INT
%token <s> N_STRING N_QUOTE
%token <u> N_BOOL N_VERSION
%token NSFSHADER
%token PACKINGDEF
%token PD_STREAM
%token PD_FIXEDFUNCTION
%token PDP_POSITION
%token PDP_BLENDWEIGHTS
%token PDP_BLENDINDICES
%token PDP_NORMAL
%token PDP_POINTSIZE
%token PDP_COLOR
%token PDP_COLOR2
%token PDP_TEXCOORD0
%token PDP_TEXCOORD1
%token PDP_TEXCOORD2
%token PDP_TEXCOORD3
%token PDP_TEXCOORD4
%token PDP_TEXCOORD5
%token PDP_TEXCOORD6
%token PDP_TEXCOORD7
%token PDP_POSITION2
%token PDP_NORMAL2
%token PDP_TANGENT
%token PDP_BINORMAL
%token PDP_EXTRADATA
%token PDT_FLOAT1
%token PDT_FLOAT2
%token PDT_FLOAT3
%token PDT_FLOAT4
%token PDT_UBYTECOLOR
%token PDT_SHORT1
%token PDT_SHORT2
%token PDT_SHORT3
%token PDT_SHORT4
%token PDT_UBYTE4
%token PDT_NORMSHORT1
%token PDT_NORMSHORT2
%token PDT_NORMSHORT3
%token PDT_NORMSHORT4
%token PDT_NORMPACKED3
%token PDT_PBYTE1
%token PDT_PBYTE2
%token PDT_PBYTE3
%token PDT_PBYTE4
%token PDT_FLOAT2H
%token PDT_NORMUBYTE4
%token PDT_NORMUSHORT2
%token PDT_NORMUSHORT4
%token PDT_UDEC3
%token PDT_NORMDEC3
%token PDT_FLOAT16_2
%token PDT_FLOAT16_4
%token PDTESS_DEFAULT
%token PDTESS_PARTIALU
%token PDTESS_PARTIALV
%token PDTESS_CROSSUV
%token PDTESS_UV
%token PDTESS_LOOKUP
%token PDTESS_LOOKUPPRESAMPLED
%token PDU_POSITION
%token PDU_BLENDWEIGHT
%token PDU_BLENDINDICES
%token PDU_NORMAL
%token PDU_PSIZE
%token PDU_TEXCOORD
%token PDU_TANGENT
%token PDU_BINORMAL
%token PDU_TESSFACTOR
%token PDU_POSITIONT
%token PDU_COLOR
%token PDU_FOG
%token PDU_DEPTH
%token PDU_SAMPLE
%token ARTIST
%token HIDDEN
%token SAVE
%token ATTRIBUTES
%token ATTRIB
%token ATTRIB_BOOL
%token ATTRIB_STRING
%token ATTRIB_UINT
%token ATTRIB_FLOAT
%token ATTRIB_POINT2
%token ATTRIB_POINT3
%token ATTRIB_POINT4
%token ATTRIB_MATRIX3
%token ATTRIB_TRANSFORM
%token ATTRIB_COLOR
%token ATTRIB_TEXTURE
%token USERDEFINEDDATA
%token IMPLEMENTATION
%token CLASSNAME
%token PASS
%token STAGE
%token TSS_TEXTURE
%token TSS_COLOROP
%token TSS_COLORARG0
%token TSS_COLORARG1
%token TSS_COLORARG2
%token TSS_ALPHAOP
%token TSS_ALPHAARG0
%token TSS_ALPHAARG1
%token TSS_ALPHAARG2
%token TSS_RESULTARG
%token TSS_CONSTANT
%token TSS_BUMPENVMAT00
%token TSS_BUMPENVMAT01
%token TSS_BUMPENVMAT10
%token TSS_BUMPENVMAT11
%token TSS_BUMPENVLSCALE
%token TSS_BUMPENVLOFFSET
%token TSS_TEXCOORDINDEX
%token TSS_TEXTURETRANSFORMFLAGS
%token TSS_TEXTRANSMATRIX
%token TTFF_DISABLE
%token TTFF_COUNT1
%token TTFF_COUNT2
%token TTFF_COUNT3
%token TTFF_COUNT4
%token TTFF_PROJECTED
%token PROJECTED
%token USEMAPINDEX
%token INVERSE
%token TRANSPOSE
%token TTSRC_GLOBAL
%token TTSRC_CONSTANT
%token TCI_PASSTHRU
%token TCI_CAMERASPACENORMAL
%token TCI_CAMERASPACEPOSITION
%token TCI_CAMERASPACEREFLECT
%token TCI_SPHEREMAP
%token TOP_DISABLE
%token TOP_SELECTARG1
%token TOP_SELECTARG2
%token TOP_MODULATE
%token TOP_MODULATE2X
%token TOP_MODULATE4X
%token TOP_ADD
%token TOP_ADDSIGNED
%token TOP_ADDSIGNED2X
%token TOP_SUBTRACT
%token TOP_ADDSMOOTH
%token TOP_BLENDDIFFUSEALPHA
%token TOP_BLENDTEXTUREALPHA
%token TOP_BLENDTEXTUREALPHAPM
%token TOP_BLENDCURRENTALPHA
%token TOP_PREMODULATE
%token TOP_MODULATEALPHA_ADDCOLOR
%token TOP_MODULATECOLOR_ADDALPHA
%token TOP_MODULATEINVALPHA_ADDCOLOR
%token TOP_MODULATEINVCOLOR_ADDALPHA
%token TOP_BUMPENVMAP
%token TOP_BUMPENVMAPLUMINANCE
%token TOP_DOTPRODUCT3
%token TOP_MULTIPLYADD
%token TOP_LERP
%token TA_CURRENT
%token TA_DIFFUSE
%token TA_SELECTMASK
%token TA_SPECULAR
%token TA_TEMP
%token TA_TEXTURE
%token TA_TFACTOR
%token TA_ALPHAREPLICATE
%token TA_COMPLEMENT
%token NTM_BASE
%token NTM_DARK
%token NTM_DETAIL
%token NTM_GLOSS
%token NTM_GLOW
%token NTM_BUMP
%token NTM_DECAL
%token SAMPLER
%token TSAMP_ADDRESSU
%token TSAMP_ADDRESSV
%token TSAMP_ADDRESSW
%token TSAMP_BORDERCOLOR
%token TSAMP_MAGFILTER
%token TSAMP_MINFILTER
%token TSAMP_MIPFILTER
%token TSAMP_MIPMAPLODBIAS
%token TSAMP_MAXMIPLEVEL
%token TSAMP_MAXANISOTROPY
%token TSAMP_SRGBTEXTURE
%token TSAMP_ELEMENTINDEX
%token TSAMP_DMAPOFFSET
%token TSAMP_ALPHAKILL
%token TSAMP_COLORKEYOP
%token TSAMP_COLORSIGN
%token TSAMP_COLORKEYCOLOR
%token TADDR_WRAP
%token TADDR_MIRROR
%token TADDR_CLAMP
%token TADDR_BORDER
%token TADDR_MIRRORONCE
%token TADDR_CLAMPTOEDGE
%token TEXF_NONE
%token TEXF_POINT
%token TEXF_LINEAR
%token TEXF_ANISOTROPIC
%token TEXF_PYRAMIDALQUAD
%token TEXF_QUINCUNX
%token TEXF_FLATCUBIC
%token TEXF_GAUSSIANCUBIC
%token TAK_DISABLE
%token TAK_ENABLE
%token TCKOP_DISABLE
%token TCKOP_ALPHA
%token TCKOP_RGBA
%token TCKOP_KILL
%token RENDERSTATES
%token BONEMATRIX3
%token BONEMATRIX4
%token SKINBONEMATRIX3
%token SKINBONEMATRIX4
%token VSPROGRAM
%token PSPROGRAM
%token PROGRAM
%token ENTRYPOINT
%token SHADERTARGET
%token SOFTWAREVP
%token REQUIREMENTS
%token VSVERSION
%token PSVERSION
%token USERVERSION
%token PLATFORM
%token BONESPERPARTITION
%token BINORMALTANGENTMETHOD
%token NBTMETHOD_NONE
%token NBTMETHOD_NI
%token NBTMETHOD_MAX
%token NBTMETHOD_ATI
%token GLOBALATTRIBUTES
%token TT_WORLD_PARALLEL
%token TT_WORLD_PERSPECTIVE
%token TT_WORLD_SPHERE_MAP
%token TT_CAMERA_SPHERE_MAP
%token TT_SPECULAR_CUBE_MAP
%token TT_DIFFUSE_CUBE_MAP
%token TOP_BLENDFACTORALPHA
%token TEXF_GAUSSIANQUAD
%token DTEXF_MAX
%token CMDEFINED
%token CMATTRIBUTE
%token CMCONSTANT
%token CMGLOBAL
%token CMOPERATOR
%token VSCONSTANTMAP
%token PSCONSTANTMAP

%type <s> description quotes text file opt_name texture_file attribute_ref
%type <u> visibility float_list color_value pd_param pd_type opt_pd_type pd_tesselator pd_usage
%type <u> platform_list nbt_method tss_operation tss_argument ta_base ta_modifiers
%type <u> opt_tci_flag tci_flag ttff ntm_map tt_option opt_tt_option taddr texf tckop
%type <u> cm_operator opt_save opt_inverse opt_transpose rs_state
%type <v> float_or_ref hex_or_ref int_or_ref alpha_kill

%start nsf_file

%%

nsf_file
    : shader
    | nsf_file shader
    ;

shader
    : NSFSHADER N_STRING L_ACCOLADE
        { CTX.BeginShader($2); }
      description
        { CTX.SetShaderDescription($5); }
      shader_components R_ACCOLADE
        { CTX.EndShader(); }
    ;

description
    : %empty
        { $$ = ""; }
    | quotes
    ;

quotes
    : N_QUOTE
    | quotes N_QUOTE
        { $$ = CTX.JoinTexts($1, $2); }
    ;

text
    : N_STRING
    | N_QUOTE
    ;

file
    : N_STRING
    | PATH
    | N_QUOTE
    ;

opt_name
    : %empty
        { $$ = ""; }
    | N_STRING
    ;

shader_components
    : %empty
    | shader_components shader_component
    ;

shader_component
    : attribute_block
    | global_attribute_block
    | packing_def_block
    | implementation_block
    | user_data_block
    ;

/* ---- attributes ------------------------------------------------------------------------- */

attribute_block
    : ATTRIBUTES L_ACCOLADE
        { CTX.BeginAttributes(false); }
      attributes R_ACCOLADE
        { CTX.EndAttributes(); }
    ;

global_attribute_block
    : GLOBALATTRIBUTES L_ACCOLADE
        { CTX.BeginAttributes(true); }
      attributes R_ACCOLADE
        { CTX.EndAttributes(); }
    ;

attributes
    : attribute
    | attributes attribute
    ;

visibility
    : ARTIST
        { $$ = 0; }
    | HIDDEN
        { $$ = 1; }
    ;

attribute
    : ATTRIB_BOOL N_STRING visibility N_BOOL
        { CTX.AddAttribBool($2, $3 != 0, $4 != 0); }
    | ATTRIB_UINT
        { CTX.ClearValues(); }
      N_STRING visibility N_INT range_1
        { CTX.AddAttribUnsignedInt($3, $4 != 0, $5); }
    | ATTRIB_FLOAT
        { CTX.ClearValues(); }
      N_STRING visibility N_FLOAT range_1
        { CTX.AddAttribFloat($3, $4 != 0, $5); }
    | ATTRIB_POINT2
        { CTX.ClearValues(); }
      N_STRING visibility floats_2 range_2
        { CTX.AddAttribFloats($3, $4 != 0, 2); }
    | ATTRIB_POINT3
        { CTX.ClearValues(); }
      N_STRING visibility floats_3 range_3
        { CTX.AddAttribFloats($3, $4 != 0, 3); }
    | ATTRIB_POINT4
        { CTX.ClearValues(); }
      N_STRING visibility floats_4 range_4
        { CTX.AddAttribFloats($3, $4 != 0, 4); }
    | ATTRIB_MATRIX3
        { CTX.ClearValues(); }
      N_STRING visibility floats_9
        { CTX.AddAttribFloats($3, $4 != 0, 9); }
    | ATTRIB_TRANSFORM
        { CTX.ClearValues(); }
      N_STRING visibility floats_16
        { CTX.AddAttribFloats($3, $4 != 0, 16); }
    | ATTRIB_COLOR
        { CTX.ClearValues(); }
      N_STRING visibility color_value range_color
        { CTX.AddAttribColor($3, $4 != 0, $5); }
    | ATTRIB_TEXTURE N_STRING visibility N_INT texture_file
        { CTX.AddAttribTexture($2, $3 != 0, $4, $5); }
    ;

texture_file
    : %empty
        { $$ = ""; }
    | N_QUOTE
    | PATH
    ;

range_1
    : %empty
        { CTX.SetRangeGiven(false); }
    | L_BRACKET N_FLOAT N_FLOAT R_BRACKET
        { CTX.AddRangeMin($2); CTX.AddRangeMax($3); CTX.SetRangeGiven(true); }
    ;

color_value
    : N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); $$ = 3; }
    | N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); $$ = 4; }
    ;

/* ---- packing definitions ------------------------------------------------------------------ */

packing_def_block
    : PACKINGDEF N_STRING L_ACCOLADE
        { CTX.BeginPackingDef($2); }
      packing_entries R_ACCOLADE
        { CTX.EndPackingDef(); }
    ;

packing_entries
    : packing_entry
    | packing_entries packing_entry
    ;

packing_entry
    : PD_STREAM N_INT
        { CTX.SetPackingStream($2); }
    | PD_FIXEDFUNCTION N_BOOL
        { CTX.SetPackingFixedFunction($2 != 0); }
    | pd_param N_INT opt_pd_type
        { CTX.AddPackingEntry($2, $1, $3, 0, 14, 0); }
    | pd_param N_INT opt_pd_type pd_tesselator pd_usage N_INT
        { CTX.AddPackingEntry($2, $1, $3, $4, $5, $6); }
    | PDP_EXTRADATA N_INT N_INT opt_pd_type
        { CTX.AddPackingEntry($3, $2 | 0x80000000u, $4, 0, 14, 0); }
    | PDP_EXTRADATA N_INT N_INT opt_pd_type pd_tesselator pd_usage N_INT
        { CTX.AddPackingEntry($3, $2 | 0x80000000u, $4, $5, $6, $7); }
    ;

pd_param
    : PDP_POSITION { $$ = 0; }
    | PDP_POINTSIZE { $$ = 0; }
    | PDP_COLOR2 { $$ = 0; }
    | PDP_POSITION2 { $$ = 0; }
    | PDP_NORMAL2 { $$ = 0; }
    | PDP_BLENDWEIGHTS { $$ = 1; }
    | PDP_BLENDINDICES { $$ = 2; }
    | PDP_NORMAL { $$ = 3; }
    | PDP_COLOR { $$ = 4; }
    | PDP_TEXCOORD0 { $$ = 5; }
    | PDP_TEXCOORD1 { $$ = 6; }
    | PDP_TEXCOORD2 { $$ = 7; }
    | PDP_TEXCOORD3 { $$ = 8; }
    | PDP_TEXCOORD4 { $$ = 9; }
    | PDP_TEXCOORD5 { $$ = 10; }
    | PDP_TEXCOORD6 { $$ = 11; }
    | PDP_TEXCOORD7 { $$ = 12; }
    | PDP_TANGENT { $$ = 13; }
    | PDP_BINORMAL { $$ = 14; }
    ;

opt_pd_type
    : %empty
        { $$ = 0x7FFFFFFF; }
    | pd_type
    ;

pd_type
    : PDT_FLOAT1 { $$ = 0; }
    | PDT_FLOAT2 { $$ = 1; }
    | PDT_FLOAT3 { $$ = 2; }
    | PDT_FLOAT4 { $$ = 3; }
    | PDT_UBYTECOLOR { $$ = 4; }
    | PDT_UBYTE4 { $$ = 5; }
    | PDT_SHORT1 { $$ = 6; }
    | PDT_SHORT2 { $$ = 7; }
    | PDT_SHORT3 { $$ = 8; }
    | PDT_SHORT4 { $$ = 9; }
    | PDT_NORMSHORT1 { $$ = 10; }
    | PDT_NORMSHORT2 { $$ = 11; }
    | PDT_NORMSHORT3 { $$ = 12; }
    | PDT_NORMSHORT4 { $$ = 13; }
    | PDT_NORMPACKED3 { $$ = 14; }
    | PDT_PBYTE1 { $$ = 15; }
    | PDT_PBYTE2 { $$ = 16; }
    | PDT_PBYTE3 { $$ = 17; }
    | PDT_PBYTE4 { $$ = 18; }
    | PDT_FLOAT2H { $$ = 19; }
    | PDT_NORMUBYTE4 { $$ = 20; }
    | PDT_NORMUSHORT2 { $$ = 21; }
    | PDT_NORMUSHORT4 { $$ = 22; }
    | PDT_UDEC3 { $$ = 23; }
    | PDT_NORMDEC3 { $$ = 24; }
    | PDT_FLOAT16_2 { $$ = 25; }
    | PDT_FLOAT16_4 { $$ = 26; }
    ;

pd_tesselator
    : PDTESS_DEFAULT { $$ = 0; }
    | PDTESS_PARTIALU { $$ = 1; }
    | PDTESS_PARTIALV { $$ = 2; }
    | PDTESS_CROSSUV { $$ = 3; }
    | PDTESS_UV { $$ = 4; }
    | PDTESS_LOOKUP { $$ = 5; }
    | PDTESS_LOOKUPPRESAMPLED { $$ = 6; }
    ;

pd_usage
    : PDU_POSITION { $$ = 0; }
    | PDU_BLENDWEIGHT { $$ = 1; }
    | PDU_BLENDINDICES { $$ = 2; }
    | PDU_NORMAL { $$ = 3; }
    | PDU_PSIZE { $$ = 4; }
    | PDU_TEXCOORD { $$ = 5; }
    | PDU_TANGENT { $$ = 6; }
    | PDU_BINORMAL { $$ = 7; }
    | PDU_TESSFACTOR { $$ = 8; }
    | PDU_POSITIONT { $$ = 9; }
    | PDU_COLOR { $$ = 10; }
    | PDU_FOG { $$ = 11; }
    | PDU_DEPTH { $$ = 12; }
    | PDU_SAMPLE { $$ = 13; }
    ;

/* ---- implementations ---------------------------------------------------------------------- */

implementation_block
    : IMPLEMENTATION N_STRING L_ACCOLADE
        { CTX.BeginImplementation($2); }
      description
        { CTX.SetImplementationDescription($5); }
      implementation_components R_ACCOLADE
        { CTX.EndImplementation(); }
    ;

implementation_components
    : %empty
    | implementation_components implementation_component
    ;

implementation_component
    : render_state_block
    | PACKINGDEF N_STRING
        { CTX.UsePackingDef($2); }
    | pass_block
    | requirements_block
    | vs_constant_map
    | ps_constant_map
    | user_data_block
    | CLASSNAME ASSIGN text
        { CTX.SetClassName($3); }
    ;

requirements_block
    : REQUIREMENTS L_ACCOLADE
        { CTX.BeginRequirements(); }
      requirements R_ACCOLADE
        { CTX.EndRequirements(); }
    ;

requirements
    : requirement
    | requirements requirement
    ;

requirement
    : VSVERSION ASSIGN N_VERSION
        { CTX.SetRequirement(NSFParseContext::Requirement::VSVersion, $3); }
    | PSVERSION ASSIGN N_VERSION
        { CTX.SetRequirement(NSFParseContext::Requirement::PSVersion, $3); }
    | USERVERSION ASSIGN N_VERSION
        { CTX.SetRequirement(NSFParseContext::Requirement::UserVersion, $3); }
    | PLATFORM ASSIGN platform_list
        { CTX.SetRequirement(NSFParseContext::Requirement::Platform, $3); }
    | BONESPERPARTITION ASSIGN N_INT
        { CTX.SetRequirement(NSFParseContext::Requirement::BonesPerPartition, $3); }
    | BINORMALTANGENTMETHOD ASSIGN nbt_method
        { CTX.SetRequirement(NSFParseContext::Requirement::BinormalTangentMethod, $3); }
    | N_STRING ASSIGN N_BOOL
        { CTX.SetRequirementFlag($1, $3 != 0); }
    ;

platform_list
    : N_STRING
        { $$ = NSFParseContext::PlatformBit($1); }
    | N_STRING OR N_STRING
        { $$ = NSFParseContext::PlatformBit($1) | NSFParseContext::PlatformBit($3); }
    | N_STRING OR N_STRING OR N_STRING
        {
            $$ = NSFParseContext::PlatformBit($1) | NSFParseContext::PlatformBit($3) |
                 NSFParseContext::PlatformBit($5);
        }
    | N_STRING OR N_STRING OR N_STRING OR N_STRING
        {
            $$ = NSFParseContext::PlatformBit($1) | NSFParseContext::PlatformBit($3) |
                 NSFParseContext::PlatformBit($5) | NSFParseContext::PlatformBit($7);
        }
    ;

nbt_method
    : NBTMETHOD_NONE { $$ = 0; }
    | NBTMETHOD_NI { $$ = 0x1000; }
    | NBTMETHOD_MAX { $$ = 0x2000; }
    | NBTMETHOD_ATI { $$ = 0x3000; }
    ;

/* ---- passes and programs ------------------------------------------------------------------ */

pass_block
    : PASS opt_name L_ACCOLADE
        { CTX.BeginPass(); }
      pass_components R_ACCOLADE
        { CTX.EndPass(); }
    ;

pass_components
    : pass_component
    | pass_components pass_component
    ;

pass_component
    : render_state_block
    | vs_program
    | vs_constant_map
    | ps_program
    | ps_constant_map
    | stage_block
    | sampler_block
    | user_data_block
    ;

vs_program
    : VSPROGRAM file
        { CTX.SetProgram(false, $2, nullptr, nullptr); }
    | VSPROGRAM file N_STRING
        { CTX.SetProgram(false, $2, $3, nullptr); }
    | VSPROGRAM file N_STRING N_STRING
        { CTX.SetProgram(false, $2, $3, $4); }
    | VSPROGRAM L_ACCOLADE PLATFORM ASSIGN platform_list
        { CTX.SetPlatformMask($5); }
      vs_program_contents R_ACCOLADE
    ;

vs_program_contents
    : vs_program_content
    | vs_program_contents vs_program_content
    ;

vs_program_content
    : PROGRAM ASSIGN file
        { CTX.SetProgramFile(false, $3); }
    | ENTRYPOINT ASSIGN N_STRING
        { CTX.SetProgramEntry(false, $3); }
    | SHADERTARGET ASSIGN N_STRING
        { CTX.SetProgramTarget(false, $3); }
    | SOFTWAREVP ASSIGN N_BOOL
        { CTX.SetSoftwareVP($3 != 0); }
    ;

ps_program
    : PSPROGRAM file
        { CTX.SetProgram(true, $2, nullptr, nullptr); }
    | PSPROGRAM file N_STRING
        { CTX.SetProgram(true, $2, $3, nullptr); }
    | PSPROGRAM file N_STRING N_STRING
        { CTX.SetProgram(true, $2, $3, $4); }
    | PSPROGRAM L_ACCOLADE PLATFORM ASSIGN platform_list
        { CTX.SetPlatformMask($5); }
      ps_program_contents R_ACCOLADE
    ;

ps_program_contents
    : ps_program_content
    | ps_program_contents ps_program_content
    ;

ps_program_content
    : PROGRAM ASSIGN file
        { CTX.SetProgramFile(true, $3); }
    | ENTRYPOINT ASSIGN N_STRING
        { CTX.SetProgramEntry(true, $3); }
    | SHADERTARGET ASSIGN N_STRING
        { CTX.SetProgramTarget(true, $3); }
    ;

/* ---- user data ---------------------------------------------------------------------------- */

user_data_block
    : USERDEFINEDDATA N_STRING L_ACCOLADE
        { CTX.BeginUserData($2); }
      user_data_entries R_ACCOLADE
        { CTX.EndUserData(); }
    ;

user_data_entries
    : user_data_entry
    | user_data_entries user_data_entry
    ;

user_data_entry
    : text ASSIGN N_INT
        { CTX.AddUserDataInt($1, $3); }
    | text ASSIGN N_BOOL
        { CTX.AddUserDataBool($1, $3 != 0); }
    | text ASSIGN float_list
        { CTX.AddUserDataFloats($1, $3); }
    | text ASSIGN text
        { CTX.AddUserDataText($1, $3); }
    ;

/* ---- render states ------------------------------------------------------------------------ */

render_state_block
    : RENDERSTATES L_ACCOLADE
        { CTX.BeginRenderStates(); }
      render_states R_ACCOLADE
        { CTX.EndRenderStates(); }
    ;

render_states
    : render_state
    | render_states render_state
    ;

rs_state
    : N_STRING ASSIGN
        { $$ = CTX.LookupRenderState($1); }
    ;

render_state
    : rs_state N_STRING opt_save
        { CTX.StoreState($1, CTX.LookupRenderStateValue($1, $2), $3 != 0); }
    | rs_state N_BOOL opt_save
        { CTX.StoreState($1, $2, $3 != 0); }
    | rs_state N_FLOAT opt_save
        {
            CTX.StoreState($1, FloatBits($2), $3 != 0);
        }
    | rs_state N_HEX opt_save
        { CTX.StoreState($1, $2, $3 != 0); }
    | rs_state N_INT opt_save
        { CTX.StoreState($1, $2, $3 != 0); }
    | rs_state attribute_ref opt_save
    ;

opt_save
    : %empty
        { $$ = 0; }
    | SAVE
        { $$ = 1; }
    ;

attribute_ref
    : L_ANGLEBRACKET N_STRING R_ANGLEBRACKET
        { $$ = $2; }
    ;

/* ---- texture stages and samplers ---------------------------------------------------------- */

stage_block
    : STAGE N_INT opt_name L_ACCOLADE
        { CTX.BeginStage($2, false); }
      stage_statements R_ACCOLADE
        { CTX.EndStage(); }
    ;

sampler_block
    : SAMPLER N_INT opt_name L_ACCOLADE
        { CTX.BeginStage($2, true); }
      sampler_statements R_ACCOLADE
        { CTX.EndStage(); }
    ;

stage_statements
    : %empty
    | stage_statements stage_statement
    ;

sampler_statements
    : %empty
    | sampler_statements sampler_statement
    ;

stage_statement
    : TSS_COLOROP ASSIGN tss_operation opt_save
        { CTX.StoreState(0, $3, $4 != 0); }
    | TSS_COLORARG0 ASSIGN tss_argument opt_save
        { CTX.StoreState(1, $3, $4 != 0); }
    | TSS_COLORARG1 ASSIGN tss_argument opt_save
        { CTX.StoreState(2, $3, $4 != 0); }
    | TSS_COLORARG2 ASSIGN tss_argument opt_save
        { CTX.StoreState(3, $3, $4 != 0); }
    | TSS_ALPHAOP ASSIGN tss_operation opt_save
        { CTX.StoreState(4, $3, $4 != 0); }
    | TSS_ALPHAARG0 ASSIGN tss_argument opt_save
        { CTX.StoreState(5, $3, $4 != 0); }
    | TSS_ALPHAARG1 ASSIGN tss_argument opt_save
        { CTX.StoreState(6, $3, $4 != 0); }
    | TSS_ALPHAARG2 ASSIGN tss_argument opt_save
        { CTX.StoreState(7, $3, $4 != 0); }
    | TSS_RESULTARG ASSIGN tss_argument opt_save
        { CTX.StoreState(8, $3, $4 != 0); }
    | TSS_CONSTANT ASSIGN N_HEX opt_save
        { CTX.StoreState(9, $3, $4 != 0); }
    | TSS_BUMPENVMAT00 ASSIGN float_or_ref opt_save
        { StoreValue(10, $3, $4); }
    | TSS_BUMPENVMAT01 ASSIGN float_or_ref opt_save
        { StoreValue(11, $3, $4); }
    | TSS_BUMPENVMAT10 ASSIGN float_or_ref opt_save
        { StoreValue(12, $3, $4); }
    | TSS_BUMPENVMAT11 ASSIGN float_or_ref opt_save
        { StoreValue(13, $3, $4); }
    | TSS_BUMPENVLSCALE ASSIGN float_or_ref opt_save
        { StoreValue(14, $3, $4); }
    | TSS_BUMPENVLOFFSET ASSIGN float_or_ref opt_save
        { StoreValue(15, $3, $4); }
    | TSS_TEXCOORDINDEX ASSIGN opt_tci_flag N_INT opt_save
        { CTX.StoreState(16, $3 | $4, $5 != 0); }
    | TSS_TEXCOORDINDEX ASSIGN opt_tci_flag USEMAPINDEX opt_save
        { CTX.AddTextureFlags(0x10000000u); CTX.StoreState(16, $3, $5 != 0); }
    | TSS_TEXTURETRANSFORMFLAGS ASSIGN ttff opt_save
        { CTX.SetTextureTransformEnabled(); CTX.StoreState(17, $3, $4 != 0); }
    | texture_assignment
    | TSS_TEXTRANSMATRIX ASSIGN TTSRC_GLOBAL opt_tt_option N_STRING
        { CTX.SetTextureTransformGlobal($4, $5); }
    | TSS_TEXTRANSMATRIX ASSIGN TTSRC_CONSTANT
        { CTX.ClearValues(); }
      opt_tt_option floats_16
        { CTX.SetTextureTransformConstant($5); }
    ;

texture_assignment
    : TSS_TEXTURE ASSIGN ntm_map
        { CTX.SetTextureMap($3); }
    | TSS_TEXTURE ASSIGN NTM_DECAL N_INT
        { CTX.SetTextureDecal($4); }
    | TSS_TEXTURE ASSIGN attribute_ref
        { CTX.SetTextureAttribute($3); }
    ;

tss_operation
    : TOP_DISABLE { $$ = 0; }
    | TOP_SELECTARG1 { $$ = 1; }
    | TOP_SELECTARG2 { $$ = 2; }
    | TOP_MODULATE { $$ = 3; }
    | TOP_MODULATE2X { $$ = 4; }
    | TOP_MODULATE4X { $$ = 5; }
    | TOP_ADD { $$ = 6; }
    | TOP_ADDSIGNED { $$ = 7; }
    | TOP_ADDSIGNED2X { $$ = 8; }
    | TOP_SUBTRACT { $$ = 9; }
    | TOP_ADDSMOOTH { $$ = 10; }
    | TOP_BLENDDIFFUSEALPHA { $$ = 11; }
    | TOP_BLENDTEXTUREALPHA { $$ = 12; }
    | TOP_BLENDFACTORALPHA { $$ = 13; }
    | TOP_BLENDTEXTUREALPHAPM { $$ = 14; }
    | TOP_BLENDCURRENTALPHA { $$ = 15; }
    | TOP_PREMODULATE { $$ = 16; }
    | TOP_MODULATEALPHA_ADDCOLOR { $$ = 17; }
    | TOP_MODULATECOLOR_ADDALPHA { $$ = 18; }
    | TOP_MODULATEINVALPHA_ADDCOLOR { $$ = 19; }
    | TOP_MODULATEINVCOLOR_ADDALPHA { $$ = 20; }
    | TOP_BUMPENVMAP { $$ = 21; }
    | TOP_BUMPENVMAPLUMINANCE { $$ = 22; }
    | TOP_DOTPRODUCT3 { $$ = 23; }
    | TOP_MULTIPLYADD { $$ = 24; }
    | TOP_LERP { $$ = 25; }
    ;

tss_argument
    : ta_base ta_modifiers
        { $$ = $1 | $2; }
    ;

ta_base
    : TA_CURRENT { $$ = 0; }
    | TA_DIFFUSE { $$ = 1; }
    | TA_SELECTMASK { $$ = 2; }
    | TA_SPECULAR { $$ = 3; }
    | TA_TEMP { $$ = 4; }
    | TA_TEXTURE { $$ = 5; }
    | TA_TFACTOR { $$ = 6; }
    ;

ta_modifiers
    : %empty { $$ = 0; }
    | TA_ALPHAREPLICATE { $$ = 0x40000000u; }
    | TA_COMPLEMENT { $$ = 0x80000000u; }
    | TA_ALPHAREPLICATE TA_COMPLEMENT { $$ = 0xC0000000u; }
    | TA_COMPLEMENT TA_ALPHAREPLICATE { $$ = 0xC0000000u; }
    ;

opt_tci_flag
    : %empty { $$ = 0; }
    | tci_flag
    ;

tci_flag
    : TCI_PASSTHRU { $$ = 0; }
    | TCI_CAMERASPACENORMAL { $$ = 0x10000000u; }
    | TCI_CAMERASPACEPOSITION { $$ = 0x20000000u; }
    | TCI_CAMERASPACEREFLECT { $$ = 0x30000000u; }
    | TCI_SPHEREMAP { $$ = 0x40000000u; }
    ;

ttff
    : TTFF_DISABLE { $$ = 0; }
    | TTFF_COUNT1 { $$ = 1; }
    | TTFF_COUNT2 { $$ = 2; }
    | TTFF_COUNT3 { $$ = 3; }
    | TTFF_COUNT4 { $$ = 4; }
    | TTFF_COUNT1 TTFF_PROJECTED { $$ = 0x101; }
    | TTFF_COUNT2 TTFF_PROJECTED { $$ = 0x102; }
    | TTFF_COUNT3 TTFF_PROJECTED { $$ = 0x103; }
    | TTFF_COUNT4 TTFF_PROJECTED { $$ = 0x104; }
    | TTFF_PROJECTED { $$ = 0x100; }
    ;

ntm_map
    : NTM_BASE { $$ = 2; }
    | NTM_DARK { $$ = 3; }
    | NTM_DETAIL { $$ = 4; }
    | NTM_GLOSS { $$ = 5; }
    | NTM_GLOW { $$ = 6; }
    | NTM_BUMP { $$ = 7; }
    ;

opt_tt_option
    : %empty { $$ = 0; }
    | tt_option
    ;

tt_option
    : TT_WORLD_PARALLEL { $$ = 1; }
    | TT_WORLD_PERSPECTIVE { $$ = 2; }
    | TT_WORLD_SPHERE_MAP { $$ = 3; }
    | TT_CAMERA_SPHERE_MAP { $$ = 4; }
    | TT_SPECULAR_CUBE_MAP { $$ = 5; }
    | TT_DIFFUSE_CUBE_MAP { $$ = 6; }
    ;

sampler_statement
    : TSAMP_ADDRESSU ASSIGN taddr opt_save
        { CTX.StoreState(0, $3, $4 != 0); }
    | TSAMP_ADDRESSV ASSIGN taddr opt_save
        { CTX.StoreState(1, $3, $4 != 0); }
    | TSAMP_ADDRESSW ASSIGN taddr opt_save
        { CTX.StoreState(2, $3, $4 != 0); }
    | TSAMP_BORDERCOLOR ASSIGN hex_or_ref opt_save
        { StoreValue(3, $3, $4); }
    | TSAMP_MAGFILTER ASSIGN texf opt_save
        { CTX.StoreState(4, $3, $4 != 0); }
    | TSAMP_MINFILTER ASSIGN texf opt_save
        { CTX.StoreState(5, $3, $4 != 0); }
    | TSAMP_MIPFILTER ASSIGN texf opt_save
        { CTX.StoreState(6, $3, $4 != 0); }
    | TSAMP_MIPMAPLODBIAS ASSIGN int_or_ref opt_save
        { StoreValue(7, $3, $4); }
    | TSAMP_MAXMIPLEVEL ASSIGN int_or_ref opt_save
        { StoreValue(8, $3, $4); }
    | TSAMP_MAXANISOTROPY ASSIGN int_or_ref opt_save
        { StoreValue(9, $3, $4); }
    | TSAMP_SRGBTEXTURE ASSIGN int_or_ref opt_save
        { StoreValue(10, $3, $4); }
    | TSAMP_ELEMENTINDEX ASSIGN int_or_ref opt_save
        { StoreValue(11, $3, $4); }
    | TSAMP_DMAPOFFSET ASSIGN int_or_ref opt_save
        { StoreValue(12, $3, $4); }
    | TSAMP_ALPHAKILL ASSIGN alpha_kill opt_save
        { StoreValue(13, $3, $4); }
    | TSAMP_COLORKEYOP ASSIGN tckop opt_save
        { CTX.StoreState(14, $3, $4 != 0); }
    | TSAMP_COLORSIGN ASSIGN N_STRING opt_save
        { CTX.StoreState(15, ColorSign($3), $4 != 0); }
    | TSAMP_COLORKEYCOLOR ASSIGN hex_or_ref opt_save
        { StoreValue(16, $3, $4); }
    | texture_assignment
    ;

float_or_ref
    : N_FLOAT { $$ = FloatBits($1); }
    | attribute_ref { $$ = -1; }
    ;

hex_or_ref
    : N_HEX { $$ = $1; }
    | attribute_ref { $$ = -1; }
    ;

int_or_ref
    : N_INT { $$ = $1; }
    | attribute_ref { $$ = -1; }
    ;

alpha_kill
    : TAK_DISABLE { $$ = 0; }
    | TAK_ENABLE { $$ = 1; }
    | attribute_ref { $$ = -1; }
    ;

taddr
    : TADDR_WRAP { $$ = 0; }
    | TADDR_MIRROR { $$ = 1; }
    | TADDR_CLAMP { $$ = 2; }
    | TADDR_BORDER { $$ = 3; }
    | TADDR_MIRRORONCE { $$ = 4; }
    | TADDR_CLAMPTOEDGE { $$ = 5; }
    ;

texf
    : TEXF_NONE { $$ = 0; }
    | TEXF_POINT { $$ = 1; }
    | TEXF_LINEAR { $$ = 2; }
    | TEXF_ANISOTROPIC { $$ = 3; }
    | TEXF_PYRAMIDALQUAD { $$ = 4; }
    | TEXF_GAUSSIANQUAD { $$ = 5; }
    | TEXF_QUINCUNX { $$ = 6; }
    | TEXF_FLATCUBIC { $$ = 7; }
    | TEXF_GAUSSIANCUBIC { $$ = 8; }
    | DTEXF_MAX { $$ = 9; }
    ;

tckop
    : TCKOP_DISABLE { $$ = 0; }
    | TCKOP_ALPHA { $$ = 1; }
    | TCKOP_RGBA { $$ = 2; }
    | TCKOP_KILL { $$ = 3; }
    ;

/* ---- constant maps ------------------------------------------------------------------------ */

vs_constant_map
    : VSCONSTANTMAP L_ACCOLADE
        { CTX.BeginConstantMap(false); }
      constant_map_entries R_ACCOLADE
        { CTX.EndConstantMap(); }
    ;

ps_constant_map
    : PSCONSTANTMAP L_ACCOLADE
        { CTX.BeginConstantMap(true); }
      constant_map_entries R_ACCOLADE
        { CTX.EndConstantMap(); }
    ;

constant_map_entries
    : constant_map_entry
    | constant_map_entries constant_map_entry
    ;

constant_map_entry
    : CMDEFINED text N_INT N_INT
        { CTX.AddDefined($2, nullptr, $3, $4); }
    | CMDEFINED text text N_INT
        { CTX.AddDefined($2, $3, 0xFFFFFFFFu, $4); }
    | CMDEFINED BONEMATRIX3 N_INT N_INT N_INT
        { CTX.AddBoneMatrix(3, false, nullptr, $3, $4, $5); }
    | CMDEFINED BONEMATRIX3 text N_INT N_INT
        { CTX.AddBoneMatrix(3, false, $3, 0xFFFFFFFFu, $4, $5); }
    | CMDEFINED BONEMATRIX4 N_INT N_INT N_INT
        { CTX.AddBoneMatrix(4, false, nullptr, $3, $4, $5); }
    | CMDEFINED BONEMATRIX4 text N_INT N_INT
        { CTX.AddBoneMatrix(4, false, $3, 0xFFFFFFFFu, $4, $5); }
    | CMDEFINED SKINBONEMATRIX3 N_INT N_INT N_INT
        { CTX.AddBoneMatrix(3, true, nullptr, $3, $4, $5); }
    | CMDEFINED SKINBONEMATRIX3 text N_INT N_INT
        { CTX.AddBoneMatrix(3, true, $3, 0xFFFFFFFFu, $4, $5); }
    | CMDEFINED SKINBONEMATRIX4 N_INT N_INT N_INT
        { CTX.AddBoneMatrix(4, true, nullptr, $3, $4, $5); }
    | CMDEFINED SKINBONEMATRIX4 text N_INT N_INT
        { CTX.AddBoneMatrix(4, true, $3, 0xFFFFFFFFu, $4, $5); }
    | CMATTRIBUTE text N_INT N_INT N_INT
        { CTX.AddAttributeEntry($2, $3, $4, $5); }
    | CMCONSTANT
        { CTX.ClearValues(); }
      text N_INT N_INT float_list
        { CTX.AddConstantEntry($3, $4, $5); }
    | CMGLOBAL text N_INT N_INT
        {
            if (!CTX.AddGlobalEntry($2, $3, $4))
            {
                NSFReportError("Syntax Error: AddGlobalAttributeToConstantMap!");
                yyclearin;
            }
        }
    | CMOPERATOR N_STRING N_INT N_INT N_STRING cm_operator N_STRING opt_inverse opt_transpose
        {
            if (!CTX.AddOperatorEntry($2, $3, $4, $5, $6, $7, $8 != 0, $9 != 0))
            {
                NSFReportError("Syntax Error: SetupOperatorEntry!");
                yyclearin;
            }
        }
    | L_ACCOLADE
        { CTX.BeginPlatformBlock(); }
      PLATFORM ASSIGN platform_list
        { CTX.SetPlatformMask($5); }
      constant_map_entries R_ACCOLADE
        { CTX.EndPlatformBlock(); }
    ;

cm_operator
    : ASTERIK { $$ = 0x10000000u; }
    | FORWARDSLASH { $$ = 0x20000000u; }
    | PLUS { $$ = 0x30000000u; }
    | MINUS { $$ = 0x40000000u; }
    ;

opt_inverse
    : %empty { $$ = 0; }
    | INVERSE { $$ = 1; }
    ;

opt_transpose
    : %empty { $$ = 0; }
    | TRANSPOSE { $$ = 1; }
    ;

/* ---- value forms -------------------------------------------------------------------------- */

float_list
    : N_FLOAT
        { CTX.AddValue($1); $$ = 1; }
    | N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); $$ = 2; }
    | N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); $$ = 3; }
    | N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); $$ = 4; }
    | N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); CTX.AddValue($9); CTX.AddValue($11); CTX.AddValue($13); CTX.AddValue($15); $$ = 8; }
    | N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); CTX.AddValue($9); CTX.AddValue($11); CTX.AddValue($13); CTX.AddValue($15); CTX.AddValue($17); $$ = 9; }
    | N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); CTX.AddValue($9); CTX.AddValue($11); CTX.AddValue($13); CTX.AddValue($15); CTX.AddValue($17); CTX.AddValue($19); CTX.AddValue($21); CTX.AddValue($23); $$ = 12; }
    | N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); CTX.AddValue($9); CTX.AddValue($11); CTX.AddValue($13); CTX.AddValue($15); CTX.AddValue($17); CTX.AddValue($19); CTX.AddValue($21); CTX.AddValue($23); CTX.AddValue($25); CTX.AddValue($27); CTX.AddValue($29); CTX.AddValue($31); $$ = 16; }
    ;
floats_2
    : N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); }
    ;
floats_3
    : N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); }
    ;
floats_4
    : N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); }
    ;
floats_9
    : N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); CTX.AddValue($9); CTX.AddValue($11); CTX.AddValue($13); CTX.AddValue($15); CTX.AddValue($17); }
    ;
floats_16
    : N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT
        { CTX.AddValue($1); CTX.AddValue($3); CTX.AddValue($5); CTX.AddValue($7); CTX.AddValue($9); CTX.AddValue($11); CTX.AddValue($13); CTX.AddValue($15); CTX.AddValue($17); CTX.AddValue($19); CTX.AddValue($21); CTX.AddValue($23); CTX.AddValue($25); CTX.AddValue($27); CTX.AddValue($29); CTX.AddValue($31); }
    ;
range_2
    : %empty
        { CTX.SetRangeGiven(false); }
    | L_BRACKET L_PARENTHESE N_FLOAT COMMA N_FLOAT R_PARENTHESE L_PARENTHESE N_FLOAT COMMA N_FLOAT R_PARENTHESE R_BRACKET
        { CTX.AddRangeMin($3); CTX.AddRangeMin($5); CTX.AddRangeMax($8); CTX.AddRangeMax($10); CTX.SetRangeGiven(true); }
    ;
range_3
    : %empty
        { CTX.SetRangeGiven(false); }
    | L_BRACKET L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE R_BRACKET
        { CTX.AddRangeMin($3); CTX.AddRangeMin($5); CTX.AddRangeMin($7); CTX.AddRangeMax($10); CTX.AddRangeMax($12); CTX.AddRangeMax($14); CTX.SetRangeGiven(true); }
    ;
range_4
    : %empty
        { CTX.SetRangeGiven(false); }
    | L_BRACKET L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE R_BRACKET
        { CTX.AddRangeMin($3); CTX.AddRangeMin($5); CTX.AddRangeMin($7); CTX.AddRangeMin($9); CTX.AddRangeMax($12); CTX.AddRangeMax($14); CTX.AddRangeMax($16); CTX.AddRangeMax($18); CTX.SetRangeGiven(true); }
    ;
range_color
    : %empty
        { CTX.SetRangeGiven(false); }
    | L_BRACKET L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE R_BRACKET
        { CTX.AddRangeMin($3); CTX.AddRangeMin($5); CTX.AddRangeMin($7); CTX.AddRangeMax($10); CTX.AddRangeMax($12); CTX.AddRangeMax($14); CTX.SetRangeGiven(true); }
    | L_BRACKET L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE L_PARENTHESE N_FLOAT COMMA N_FLOAT COMMA N_FLOAT COMMA N_FLOAT R_PARENTHESE R_BRACKET
        { CTX.AddRangeMin($3); CTX.AddRangeMin($5); CTX.AddRangeMin($7); CTX.AddRangeMin($9); CTX.AddRangeMax($12); CTX.AddRangeMax($14); CTX.AddRangeMax($16); CTX.AddRangeMax($18); CTX.SetRangeGiven(true); }
    ;

%%

void nsferror(const char* pcMessage)
{
    NSFReportError(pcMessage);
}

int NSFParse()
{
    try
    {
        return nsfparse();
    }
    catch (const NSFScannerFailure& kFailure)
    {
        NSFRestartScanner();
        NSFReportError(kFailure.m_pcMessage);
        return 2;
    }
}
