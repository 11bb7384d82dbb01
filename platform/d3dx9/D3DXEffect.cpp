/*
 * Implements effects and effect compilers: text is parsed into a description, its programs are
 * compiled or assembled, and the result is wrapped in an object that answers handle and name
 * queries and stores parameter values. Both objects share one template body; the device effect
 * adds techniques, passes and the sending of states to a device or state manager. Setters write
 * into the description and stamp the parameter, and CommitChanges compares those stamps with the
 * last application to resend only what changed. Applying needs the order Begin, BeginPass,
 * optional CommitChanges, EndPass, End. End puts back default states rather than states it has
 * saved.
 */
#include "platform/d3dx9/D3DXEffect.h"

#include "platform/d3dx9/D3DXEffectParser.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace platform
{
// Compares raw bytes, which works because the 4, 2, 2 and 8 byte fields fill the 16 bytes without
// padding.
bool operator==(const IID& a, const IID& b)
{
    return std::memcmp(&a, &b, sizeof(IID)) == 0;
}

// Identifiers of our own making: nothing outside this program reads them.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ID3DXBaseEffect = {0x7A3E5C01, 0x24B0, 0x4E11, {0x9A, 0, 0, 0, 0, 0, 0, 0x01}};
const IID IID_ID3DXEffect = {0x7A3E5C02, 0x24B0, 0x4E11, {0x9A, 0, 0, 0, 0, 0, 0, 0x02}};
const IID IID_ID3DXEffectCompiler = {0x7A3E5C03, 0x24B0, 0x4E11, {0x9A, 0, 0, 0, 0, 0, 0, 0x03}};
const IID IID_ID3DXEffectStateManager = {
    0x7A3E5C04, 0x24B0, 0x4E11, {0x9A, 0, 0, 0, 0, 0, 0, 0x04}};

namespace
{
using namespace effect;

// ---------------------------------------------------------------------------------------------
// Messages

class TextBuffer final : public ID3DXBuffer
{
public:
    // Starts with a count of one that belongs to whoever receives the pointer, so the receiver
    // must call Release once to free the text.
    explicit TextBuffer(std::string text) : m_text(std::move(text)) {}
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override
    {
        uint32_t n = --m_count;
        if (n == 0)
            delete this;
        return n;
    }
    void* GetBufferPointer() override { return m_text.data(); }
    // Counts the terminating zero, so callers can treat the buffer as a C string. BufferText
    // relies on neither side and stops at the zero or at the size, whichever comes first.
    uint32_t GetBufferSize() override { return static_cast<uint32_t>(m_text.size() + 1); }

private:
    std::string m_text;
    std::atomic<uint32_t> m_count{1};
};

// Hands over a new buffer owned by the caller. An empty text gives null rather than an empty
// buffer, so a caller can test the pointer to learn whether there are messages.
void GiveErrors(const std::string& text, ID3DXBuffer** errors)
{
    if (errors)
        *errors = text.empty() ? nullptr : new TextBuffer(text);
}

// Reinterprets the bits and does not convert the number: 0x3F800000 becomes 1.0. Copying the bytes
// avoids reading an integer through a float pointer, which the language does not allow.
float AsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Relies on the texture types being consecutive in the enumeration, from the plain texture to the
// cube texture. The sampler test below relies on the same for samplers.
bool IsTextureType(D3DXPARAMETER_TYPE t)
{
    return t >= D3DXPT_TEXTURE && t <= D3DXPT_TEXTURECUBE;
}

bool IsSamplerType(D3DXPARAMETER_TYPE t)
{
    return t >= D3DXPT_SAMPLER && t <= D3DXPT_SAMPLERCUBE;
}

// These are the types whose data lives in ParameterDecl::values, one 32-bit word per component.
// Words refuses other types, so numeric setters and getters fail on textures, samplers and
// strings.
bool IsNumericType(D3DXPARAMETER_TYPE t)
{
    return t == D3DXPT_BOOL || t == D3DXPT_INT || t == D3DXPT_FLOAT;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Where a pass's states go: the state manager when one is set, else the device.
struct Sink
{
    // Both pointers are borrowed. Effect holds the references and builds a Sink for each use, so a
    // newly set state manager receives the next state that is applied.
    IDirect3DDevice9* device;
    ID3DXEffectStateManager* manager;

    HRESULT RenderState(uint32_t s, uint32_t v) const
    {
        auto state = static_cast<D3DRENDERSTATETYPE>(s);
        return manager ? manager->SetRenderState(state, v) : device->SetRenderState(state, v);
    }
    HRESULT StageState(uint32_t stage, uint32_t s, uint32_t v) const
    {
        auto type = static_cast<D3DTEXTURESTAGESTATETYPE>(s);
        return manager ? manager->SetTextureStageState(stage, type, v)
                       : device->SetTextureStageState(stage, type, v);
    }
    HRESULT SamplerState(uint32_t sampler, uint32_t s, uint32_t v) const
    {
        auto type = static_cast<D3DSAMPLERSTATETYPE>(s);
        return manager ? manager->SetSamplerState(sampler, type, v)
                       : device->SetSamplerState(sampler, type, v);
    }
    HRESULT Texture(uint32_t stage, IDirect3DBaseTexture9* t) const
    {
        return manager ? manager->SetTexture(stage, t) : device->SetTexture(stage, t);
    }
    HRESULT Transform(uint32_t s, const D3DMATRIX* m) const
    {
        auto state = static_cast<D3DTRANSFORMSTATETYPE>(s);
        return manager ? manager->SetTransform(state, m) : device->SetTransform(state, m);
    }
    HRESULT Material(const D3DMATERIAL9* m) const
    {
        return manager ? manager->SetMaterial(m) : device->SetMaterial(m);
    }
    HRESULT Light(uint32_t i, const D3DLIGHT9* l) const
    {
        return manager ? manager->SetLight(i, l) : device->SetLight(i, l);
    }
    HRESULT LightEnable(uint32_t i, bool on) const
    {
        return manager ? manager->LightEnable(i, on) : device->LightEnable(i, on);
    }
    HRESULT NPatchMode(float n) const
    {
        return manager ? manager->SetNPatchMode(n) : device->SetNPatchMode(n);
    }
    HRESULT FVF(uint32_t fvf) const { return manager ? manager->SetFVF(fvf) : device->SetFVF(fvf); }
    HRESULT VertexShader(IDirect3DVertexShader9* s) const
    {
        return manager ? manager->SetVertexShader(s) : device->SetVertexShader(s);
    }
    HRESULT PixelShader(IDirect3DPixelShader9* s) const
    {
        return manager ? manager->SetPixelShader(s) : device->SetPixelShader(s);
    }
    // kind: 0 vertex, 1 pixel; set: D3DXRS_FLOAT4, D3DXRS_INT4 or D3DXRS_BOOL.
    HRESULT Constants(int kind, D3DXREGISTER_SET set, uint32_t start, const uint32_t* words,
                      uint32_t count) const
    {
        const auto* f = reinterpret_cast<const float*>(words);
        const auto* i = reinterpret_cast<const int32_t*>(words);
        if (kind == 0)
        {
            if (set == D3DXRS_FLOAT4)
                return manager ? manager->SetVertexShaderConstantF(start, f, count)
                               : device->SetVertexShaderConstantF(start, f, count);
            if (set == D3DXRS_INT4)
                return manager ? manager->SetVertexShaderConstantI(start, i, count)
                               : device->SetVertexShaderConstantI(start, i, count);
            return manager ? manager->SetVertexShaderConstantB(start, i, count)
                           : device->SetVertexShaderConstantB(start, i, count);
        }
        if (set == D3DXRS_FLOAT4)
            return manager ? manager->SetPixelShaderConstantF(start, f, count)
                           : device->SetPixelShaderConstantF(start, f, count);
        if (set == D3DXRS_INT4)
            return manager ? manager->SetPixelShaderConstantI(start, i, count)
                           : device->SetPixelShaderConstantI(start, i, count);
        return manager ? manager->SetPixelShaderConstantB(start, i, count)
                       : device->SetPixelShaderConstantB(start, i, count);
    }
};

// A parameter a compiled program reads, and where.
struct ConstantBinding
{
    // Ties a range of registers to a parameter index. A vertex sampler's start already includes
    // the vertex texture offset, so it can go straight to SetTexture and SetSamplerState.
    int kind; // 0 vertex, 1 pixel
    D3DXREGISTER_SET set;
    uint32_t start;
    uint32_t count;
    uint32_t parameter;
};

// One program of the description, at the same index as in desc.programs. The shader pointers are
// counted references that copying this struct would not add to, so the vector is moved from owner
// to owner and released once, by ReleasePrograms or by the effect.
struct CompiledProgram
{
    std::vector<uint32_t> code;
    uint32_t version = 0;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    // Only Valid looks at this: the effect is still created, but techniques that use the program
    // are reported as not valid.
    bool refused = false;                   // the device would not make it
    std::vector<ConstantBinding> constants; // float, int and bool registers
    std::vector<ConstantBinding> samplers;  // start: the sampler stage
};

// What an assignment's value depends on (a parameter, or a sampler's state parameters).
struct PassPlan
{
    // Worked out once by Plan for each pass. The two vectors run parallel to the pass's
    // assignments, so an index into one is an index into the other.
    uint32_t vertexProgram = kNone;
    uint32_t pixelProgram = kNone;
    std::vector<std::vector<uint32_t>> dependencies; // per assignment
    std::vector<bool> lead;                          // per assignment: applies it (aggregates)
};

enum class TargetKind : uint8_t
{
    Parameter,
    Element,
    Technique,
    Pass,
};

// What a handle stands for. The meaning of a and b depends on kind, so check kind before using
// them as indices.
struct HandleTarget
{
    TargetKind kind;
    uint32_t a; // parameter or technique
    uint32_t b; // element or pass
};

struct ParamRef
{
    uint32_t parameter = kNone;
    uint32_t element = kNone; // kNone: the whole parameter
};

// ---------------------------------------------------------------------------------------------
// The shared body of effects and effect compilers.

template <class Interface> class EffectBody : public Interface
{
public:
    // Numbers every parameter, element, technique and pass as a target. With a scalar A, an array
    // B of 2 and one technique with one pass, A is 0, B is 1, its elements are 2 and 3, the
    // technique is 4 and the pass is 5.
    EffectBody(EffectDescription description, std::vector<CompiledProgram> programs)
        : m_desc(std::move(description)), m_programs(std::move(programs))
    {
        size_t n = m_desc.parameters.size();
        m_textures.assign(n, nullptr);
        m_stamps.assign(n, 0);
        m_paramHandle.assign(n, kNone);
        m_elementHandle.assign(n, kNone);
        for (uint32_t i = 0; i < n; ++i)
        {
            m_paramHandle[i] = AddTarget(TargetKind::Parameter, i, 0);
            const ParameterDecl& p = m_desc.parameters[i];
            if (p.elements)
            {
                // Stores the first element's target only. The elements are added right after one
                // another, so GetParameterElement can reach any of them by adding its index.
                m_elementHandle[i] = static_cast<uint32_t>(m_targets.size());
                for (uint32_t e = 0; e < p.elements; ++e)
                    AddTarget(TargetKind::Element, i, e);
            }
        }
        for (uint32_t t = 0; t < m_desc.techniques.size(); ++t)
        {
            m_techniqueHandle.push_back(AddTarget(TargetKind::Technique, t, 0));
            m_passHandle.emplace_back();
            for (uint32_t p = 0; p < m_desc.techniques[t].passes.size(); ++p)
                m_passHandle.back().push_back(AddTarget(TargetKind::Pass, t, p));
        }
        // One byte per target, allocated once the targets are all known. The address of a byte is
        // the handle, so this block must not be reallocated while callers hold handles.
        m_handles = std::make_unique<char[]>(std::max<size_t>(1, m_targets.size()));
        // The keys are views into the names held by m_desc, so the parameter list must not be
        // resized nor a name changed after this point. If two names are equal, emplace keeps the
        // first.
        for (uint32_t p : m_desc.topLevel)
            m_byName.emplace(m_desc.parameters[p].name, p);
    }

    // Releases what the object still holds. Effect's destructor has already run by then and nulled
    // these pointers, so nothing is released twice.
    ~EffectBody() override
    {
        for (IDirect3DBaseTexture9* t : m_textures)
            if (t)
                t->Release();
        for (CompiledProgram& p : m_programs)
        {
            if (p.vertexShader)
                p.vertexShader->Release();
            if (p.pixelShader)
                p.pixelShader->Release();
        }
    }

    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override
    {
        // The decremented value is kept in a local because the count cannot be read once the
        // object has deleted itself.
        uint32_t n = --m_count;
        if (n == 0)
            delete this;
        return n;
    }

    // --- reflection ---
    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        desc->Creator = "Tamberlund effect parser";
        desc->Parameters = static_cast<uint32_t>(m_desc.topLevel.size());
        desc->Techniques = static_cast<uint32_t>(m_desc.techniques.size());
        desc->Functions = static_cast<uint32_t>(m_desc.functions.size());
        return D3D_OK;
    }

    // Accepts annotations too. The strings handed out point into the description and are valid as
    // long as the effect lives.
    HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) override
    {
        ParamRef r = ResolveParameter(parameter, true);
        if (!desc || r.parameter == kNone)
            return D3DERR_INVALIDCALL;
        const ParameterDecl& p = m_desc.parameters[r.parameter];
        desc->Name = p.name.c_str();
        desc->Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
        desc->Class = p.cls;
        desc->Type = p.type;
        desc->Rows = p.rows;
        desc->Columns = p.columns;
        // An element handle describes one item, so it reports no elements of its own. A float4x3
        // array of 2 reports 2 elements and 4 * 4 * 3 * 2 = 96 bytes, while one of its elements
        // reports 0 and 48.
        desc->Elements = r.element == kNone ? p.elements : 0;
        desc->Annotations = static_cast<uint32_t>(p.annotations.size());
        desc->StructMembers = 0;
        desc->Flags = p.flags;
        uint32_t count = r.element == kNone ? std::max(1u, p.elements) : 1;
        desc->Bytes = IsNumericType(p.type) ? 4 * p.rows * p.columns * count : 4 * count;
        return D3D_OK;
    }

    HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) override
    {
        uint32_t t = ResolveTechnique(technique);
        if (!desc || t == kNone)
            return D3DERR_INVALIDCALL;
        const TechniqueDecl& decl = m_desc.techniques[t];
        desc->Name = decl.name.empty() ? nullptr : decl.name.c_str();
        desc->Passes = static_cast<uint32_t>(decl.passes.size());
        desc->Annotations = static_cast<uint32_t>(decl.annotations.size());
        return D3D_OK;
    }

    HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) override
    {
        const HandleTarget* h = Target(pass);
        if (!desc || !h || h->kind != TargetKind::Pass)
            return D3DERR_INVALIDCALL;
        const PassDecl& decl = m_desc.techniques[h->a].passes[h->b];
        desc->Name = decl.name.empty() ? nullptr : decl.name.c_str();
        desc->Annotations = static_cast<uint32_t>(decl.annotations.size());
        desc->pVertexShaderFunction = nullptr;
        desc->pPixelShaderFunction = nullptr;
        // Reports the first vertex and the first pixel program that has code. The pointers lead
        // into m_programs, which keeps its code unchanged for the life of the effect, so the
        // caller must not free them.
        for (const Assignment& a : decl.assignments)
        {
            if (a.program == kNone || m_programs[a.program].code.empty())
                continue;
            const uint32_t* code = m_programs[a.program].code.data();
            if (a.state->kind == StateKind::VertexShader && !desc->pVertexShaderFunction)
                desc->pVertexShaderFunction = code;
            if (a.state->kind == StateKind::PixelShader && !desc->pPixelShaderFunction)
                desc->pPixelShaderFunction = code;
        }
        return D3D_OK;
    }

    // Without a parent the index counts top-level parameters only, so annotations cannot be
    // reached this way. With a parent it selects an array element.
    D3DXHANDLE GetParameter(D3DXHANDLE parent, uint32_t index) override
    {
        if (!parent)
            return index < m_desc.topLevel.size() ? Handle(m_paramHandle[m_desc.topLevel[index]])
                                                  : nullptr;
        return GetParameterElement(parent, index);
    }

    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override
    {
        if (parent || !name)
            return nullptr; // structures are not supported, so nothing has members
        uint32_t p = TopLevelByName(name);
        return p == kNone ? nullptr : Handle(m_paramHandle[p]);
    }

    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override
    {
        if (parent || !semantic)
            return nullptr;
        // Semantics are compared without regard to case, unlike the names of parameters,
        // techniques, passes and annotations. The first match in declaration order wins.
        for (uint32_t p : m_desc.topLevel)
            if (strcasecmp(m_desc.parameters[p].semantic.c_str(), semantic) == 0)
                return Handle(m_paramHandle[p]);
        return nullptr;
    }

    D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, uint32_t index) override
    {
        ParamRef r = ResolveParameter(parameter, false);
        // An element cannot be indexed again, and a parameter that is not an array has an element
        // count of 0, so each index fails for it.
        if (r.parameter == kNone || r.element != kNone ||
            index >= m_desc.parameters[r.parameter].elements)
            return nullptr;
        return Handle(m_elementHandle[r.parameter] + index);
    }

    D3DXHANDLE GetTechnique(uint32_t index) override
    {
        return index < m_techniqueHandle.size() ? Handle(m_techniqueHandle[index]) : nullptr;
    }

    D3DXHANDLE GetTechniqueByName(const char* name) override
    {
        if (!name)
            return nullptr;
        for (uint32_t t = 0; t < m_desc.techniques.size(); ++t)
            if (m_desc.techniques[t].name == name)
                return Handle(m_techniqueHandle[t]);
        return nullptr;
    }

    D3DXHANDLE GetPass(D3DXHANDLE technique, uint32_t index) override
    {
        uint32_t t = ResolveTechnique(technique);
        if (t == kNone || index >= m_passHandle[t].size())
            return nullptr;
        return Handle(m_passHandle[t][index]);
    }

    D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) override
    {
        uint32_t t = ResolveTechnique(technique);
        if (t == kNone || !name)
            return nullptr;
        const auto& passes = m_desc.techniques[t].passes;
        for (uint32_t p = 0; p < passes.size(); ++p)
            if (passes[p].name == name)
                return Handle(m_passHandle[t][p]);
        return nullptr;
    }

    D3DXHANDLE GetAnnotation(D3DXHANDLE object, uint32_t index) override
    {
        // Annotations are stored as ordinary parameters and listed by index, so the handle
        // returned is a parameter handle that the getters accept.
        const std::vector<uint32_t>* list = Annotations(object);
        if (!list || index >= list->size())
            return nullptr;
        return Handle(m_paramHandle[(*list)[index]]);
    }

    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) override
    {
        const std::vector<uint32_t>* list = Annotations(object);
        if (!list || !name)
            return nullptr;
        for (uint32_t a : *list)
            if (m_desc.parameters[a].name == name)
                return Handle(m_paramHandle[a]);
        return nullptr;
    }

    // --- values ---
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, uint32_t bytes) override
    {
        ParamRef r = ResolveParameter(parameter, false);
        if (r.parameter == kNone || !data)
            return D3DERR_INVALIDCALL;
        const ParameterDecl& p = m_desc.parameters[r.parameter];
        // A texture's value is a pointer, so a block of exactly pointer size goes through
        // SetTexture, which takes care of the reference counts.
        if (IsTextureType(p.type) && bytes == sizeof(IDirect3DBaseTexture9*))
        {
            IDirect3DBaseTexture9* t;
            std::memcpy(&t, data, sizeof t);
            return SetTexture(parameter, t);
        }
        uint32_t* words;
        size_t count;
        if (!Words(r, words, count) || bytes > count * 4)
            return D3DERR_INVALIDCALL;
        std::memcpy(words, data, bytes);
        Touch(r.parameter);
        return D3D_OK;
    }

    // The numeric counterpart of SetValue, again without conversion. Words fails for textures, so
    // those have to be read with GetTexture.
    HRESULT GetValue(D3DXHANDLE parameter, void* data, uint32_t bytes) override
    {
        ParamRef r = ResolveParameter(parameter, true);
        if (r.parameter == kNone || !data)
            return D3DERR_INVALIDCALL;
        uint32_t* words;
        size_t count;
        if (!Words(r, words, count) || bytes > count * 4)
            return D3DERR_INVALIDCALL;
        std::memcpy(data, words, bytes);
        return D3D_OK;
    }

    HRESULT SetBool(D3DXHANDLE parameter, bool value) override
    {
        int32_t v = value ? 1 : 0;
        return SetInts(parameter, &v, 1, 1, D3DXPT_BOOL);
    }
    HRESULT GetBool(D3DXHANDLE parameter, bool* value) override
    {
        int32_t v = 0;
        // Reads into a local first, so *value is written only on success, and a null pointer turns
        // into an invalid call at the end.
        HRESULT hr = GetInts(parameter, &v, 1, D3DXPT_BOOL);
        if (SUCCEEDED(hr) && value)
            *value = v != 0;
        return value ? hr : D3DERR_INVALIDCALL;
    }
    HRESULT SetBoolArray(D3DXHANDLE parameter, const int32_t* values, uint32_t count) override
    {
        return SetInts(parameter, values, count, count, D3DXPT_BOOL);
    }
    HRESULT GetBoolArray(D3DXHANDLE parameter, int32_t* values, uint32_t count) override
    {
        return GetInts(parameter, values, count, D3DXPT_BOOL);
    }
    HRESULT SetInt(D3DXHANDLE parameter, int32_t value) override
    {
        return SetInts(parameter, &value, 1, 1, D3DXPT_INT);
    }
    HRESULT GetInt(D3DXHANDLE parameter, int32_t* value) override
    {
        return GetInts(parameter, value, 1, D3DXPT_INT);
    }
    HRESULT SetIntArray(D3DXHANDLE parameter, const int32_t* values, uint32_t count) override
    {
        return SetInts(parameter, values, count, count, D3DXPT_INT);
    }
    HRESULT GetIntArray(D3DXHANDLE parameter, int32_t* values, uint32_t count) override
    {
        return GetInts(parameter, values, count, D3DXPT_INT);
    }
    HRESULT SetFloat(D3DXHANDLE parameter, float value) override
    {
        return SetFloats(parameter, &value, 1);
    }
    HRESULT GetFloat(D3DXHANDLE parameter, float* value) override
    {
        return GetFloats(parameter, value, 1);
    }
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, uint32_t count) override
    {
        return SetFloats(parameter, values, count);
    }
    HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, uint32_t count) override
    {
        return GetFloats(parameter, values, count);
    }

    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) override
    {
        return SetVectorArray(parameter, vector, 1);
    }
    HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) override
    {
        return GetVectorArray(parameter, vector, 1);
    }
    // Stores only as many components as the parameter has columns, packed without gaps. For a
    // float3 array, vector 1 starts at word 3, and the fourth component of each input is ignored.
    HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors,
                           uint32_t count) override
    {
        uint32_t* words;
        size_t n;
        const ParameterDecl* p;
        ParamRef r;
        if (!vectors || !VectorTarget(parameter, count, r, p, words, n))
            return D3DERR_INVALIDCALL;
        uint32_t width = p->columns;
        for (uint32_t e = 0; e < count; ++e)
        {
            const float* v = &vectors[e].x;
            for (uint32_t c = 0; c < width; ++c)
                words[e * width + c] = FromFloat(p->type, v[c]);
        }
        Touch(r.parameter);
        return D3D_OK;
    }
    HRESULT GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, uint32_t count) override
    {
        uint32_t* words;
        size_t n;
        const ParameterDecl* p;
        ParamRef r;
        if (!vectors || !VectorTarget(parameter, count, r, p, words, n))
            return D3DERR_INVALIDCALL;
        uint32_t width = p->columns;
        for (uint32_t e = 0; e < count; ++e)
        {
            float* v = &vectors[e].x;
            // Components the parameter lacks are returned as 0, so a float3 comes back with w
            // equal to 0.
            for (uint32_t c = 0; c < 4; ++c)
                v[c] = c < width ? ToFloat(p->type, words[e * width + c]) : 0.0f;
        }
        return D3D_OK;
    }

    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DMATRIX* matrix) override
    {
        return MatrixSet(parameter, matrix, 1, false);
    }
    HRESULT GetMatrix(D3DXHANDLE parameter, D3DMATRIX* matrix) override
    {
        return MatrixGet(parameter, matrix, 1, false);
    }
    HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DMATRIX* m, uint32_t count) override
    {
        return MatrixSet(parameter, m, count, false);
    }
    HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DMATRIX* m, uint32_t count) override
    {
        return MatrixGet(parameter, m, count, false);
    }
    HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DMATRIX* matrix) override
    {
        return MatrixSet(parameter, matrix, 1, true);
    }
    HRESULT GetMatrixTranspose(D3DXHANDLE parameter, D3DMATRIX* matrix) override
    {
        return MatrixGet(parameter, matrix, 1, true);
    }
    HRESULT SetMatrixTransposeArray(D3DXHANDLE parameter, const D3DMATRIX* m,
                                    uint32_t count) override
    {
        return MatrixSet(parameter, m, count, true);
    }
    HRESULT GetMatrixTransposeArray(D3DXHANDLE parameter, D3DMATRIX* m, uint32_t count) override
    {
        return MatrixGet(parameter, m, count, true);
    }

    HRESULT SetString(D3DXHANDLE parameter, const char* text) override
    {
        ParamRef r = ResolveParameter(parameter, false);
        if (r.parameter == kNone || !text || m_desc.parameters[r.parameter].type != D3DXPT_STRING)
            return D3DERR_INVALIDCALL;
        // Replacing the text ends the life of any pointer that GetString gave out earlier for this
        // parameter.
        m_desc.parameters[r.parameter].text = text;
        Touch(r.parameter);
        return D3D_OK;
    }
    // The pointer belongs to the effect and holds until the next SetString on the parameter or the
    // end of the effect.
    HRESULT GetString(D3DXHANDLE parameter, const char** text) override
    {
        ParamRef r = ResolveParameter(parameter, true);
        if (r.parameter == kNone || !text || m_desc.parameters[r.parameter].type != D3DXPT_STRING)
            return D3DERR_INVALIDCALL;
        *text = m_desc.parameters[r.parameter].text.c_str();
        return D3D_OK;
    }

    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override
    {
        ParamRef r = ResolveParameter(parameter, false);
        if (r.parameter == kNone || !IsTextureType(m_desc.parameters[r.parameter].type))
            return D3DERR_INVALIDCALL;
        // The new reference is taken before the old one is dropped. In the other order, setting
        // the texture that is already stored could destroy it while it is still needed.
        if (texture)
            texture->AddRef();
        if (m_textures[r.parameter])
            m_textures[r.parameter]->Release();
        m_textures[r.parameter] = texture;
        Touch(r.parameter);
        return D3D_OK;
    }
    HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) override
    {
        ParamRef r = ResolveParameter(parameter, false);
        if (!texture || r.parameter == kNone || !IsTextureType(m_desc.parameters[r.parameter].type))
            return D3DERR_INVALIDCALL;
        *texture = m_textures[r.parameter];
        // The caller gets a reference of its own and must release it. A parameter without a
        // texture succeeds with null.
        if (*texture)
            (*texture)->AddRef();
        return D3D_OK;
    }

protected:
    // --- handles ---
    uint32_t AddTarget(TargetKind kind, uint32_t a, uint32_t b)
    {
        m_targets.push_back({kind, a, b});
        return static_cast<uint32_t>(m_targets.size() - 1);
    }

    // Target numbers and handles convert both ways: this adds the number to the block's address,
    // and Target subtracts the address again.
    D3DXHANDLE Handle(uint32_t target) const { return m_handles.get() + target; }

    // The target of a handle this effect gave out; null for anything else (a name).
    const HandleTarget* Target(D3DXHANDLE h) const
    {
        if (!h)
            return nullptr;
        const char* base = m_handles.get();
        // A handle may also be a name, which points to unrelated memory. std::less gives a defined
        // order for such pointers, where the plain operators do not promise one. Anything outside
        // the block is left for callers to look up as a name.
        if (std::less<const char*>()(h, base) ||
            !std::less<const char*>()(h, base + m_targets.size()))
            return nullptr;
        return &m_targets[static_cast<size_t>(h - base)];
    }

    uint32_t TopLevelByName(const char* name) const
    {
        auto it = m_byName.find(std::string_view(name));
        return it == m_byName.end() ? kNone : it->second;
    }

    // A parameter or element by handle, or a top-level parameter by name. Annotations only
    // where reading them is allowed.
    ParamRef ResolveParameter(D3DXHANDLE h, bool annotations) const
    {
        ParamRef r;
        if (!h)
            return r;
        if (const HandleTarget* t = Target(h))
        {
            if (t->kind == TargetKind::Parameter)
            {
                // With annotations false an annotation's handle resolves to nothing, so the caller
                // treats it just like an unknown parameter.
                bool isAnnotation = m_desc.parameters[t->a].flags & D3DX_PARAMETER_ANNOTATION;
                if (!isAnnotation || annotations)
                    r.parameter = t->a;
            }
            else if (t->kind == TargetKind::Element)
            {
                r.parameter = t->a;
                r.element = t->b;
            }
            // A handle of a technique or pass ends here with no parameter. It must not fall
            // through to the name lookup, since the handle is an address in the block and not a
            // name.
            return r;
        }
        r.parameter = TopLevelByName(h);
        return r;
    }

    // Takes a handle or a name. A handle of another kind fails at once, and names are matched
    // exactly, the first one winning.
    uint32_t ResolveTechnique(D3DXHANDLE h) const
    {
        if (!h)
            return kNone;
        if (const HandleTarget* t = Target(h))
            return t->kind == TargetKind::Technique ? t->a : kNone;
        for (uint32_t t = 0; t < m_desc.techniques.size(); ++t)
            if (m_desc.techniques[t].name == h)
                return t;
        return kNone;
    }

    // Returns null for an unknown object and an empty list for a known one without annotations. An
    // element shares the annotations of its array.
    const std::vector<uint32_t>* Annotations(D3DXHANDLE object) const
    {
        if (!object)
            return nullptr;
        if (const HandleTarget* t = Target(object))
        {
            switch (t->kind)
            {
            case TargetKind::Parameter:
            case TargetKind::Element:
                return &m_desc.parameters[t->a].annotations;
            case TargetKind::Technique:
                return &m_desc.techniques[t->a].annotations;
            case TargetKind::Pass:
                return &m_desc.techniques[t->a].passes[t->b].annotations;
            }
            return nullptr;
        }
        // For a plain name, top-level parameters are tried before techniques, so a parameter hides
        // a technique of the same name. Passes are reached by handle only.
        uint32_t p = TopLevelByName(object);
        if (p != kNone)
            return &m_desc.parameters[p].annotations;
        uint32_t tech = ResolveTechnique(object);
        return tech == kNone ? nullptr : &m_desc.techniques[tech].annotations;
    }

    // --- value helpers ---
    bool Words(ParamRef r, uint32_t*& words, size_t& count)
    {
        ParameterDecl& p = m_desc.parameters[r.parameter];
        if (!IsNumericType(p.type) || p.values.empty())
            return false;
        size_t per = static_cast<size_t>(p.rows) * p.columns;
        if (r.element == kNone)
        {
            words = p.values.data();
            count = p.values.size();
        }
        else
        {
            // Elements lie one after another: in a float4x3 array each takes 12 words, so element
            // 2 starts at word 24.
            words = p.values.data() + per * r.element;
            count = per;
        }
        return true;
    }

    static float ToFloat(D3DXPARAMETER_TYPE type, uint32_t w)
    {
        if (type == D3DXPT_FLOAT)
            return AsFloat(w);
        if (type == D3DXPT_BOOL)
            return w ? 1.0f : 0.0f;
        return static_cast<float>(static_cast<int32_t>(w));
    }

    // Converts a stored word to an integer, cutting off the fraction of floats: 2.9 gives 2 and
    // -2.9 gives -2.
    static int32_t ToInt(D3DXPARAMETER_TYPE type, uint32_t w)
    {
        if (type == D3DXPT_FLOAT)
        {
            float f = AsFloat(w);
            // Converting a float outside the int range is undefined in C++, so it is clamped: 3e9
            // gives INT32_MAX. NaN fails both comparisons and ends as 0.
            if (!(f > -2147483648.0f && f < 2147483648.0f))
                return f > 0 ? INT32_MAX : (f < 0 ? INT32_MIN : 0);
            return static_cast<int32_t>(f);
        }
        if (type == D3DXPT_BOOL)
            return w ? 1 : 0;
        return static_cast<int32_t>(w);
    }

    // The inverse of ToFloat for writing. For an int parameter it goes through ToInt, so floats
    // are cut and clamped in the same way as on reading.
    static uint32_t FromFloat(D3DXPARAMETER_TYPE type, float f)
    {
        if (type == D3DXPT_FLOAT)
            return Bits(f);
        if (type == D3DXPT_BOOL)
            return f != 0.0f ? 1u : 0u;
        return static_cast<uint32_t>(ToInt(D3DXPT_FLOAT, Bits(f)));
    }

    // Converts to the type of the parameter, not to that of the call. An int 5 is stored as 5.0 in
    // a float parameter and as 1 in a bool parameter.
    static uint32_t FromInt(D3DXPARAMETER_TYPE type, int32_t i, D3DXPARAMETER_TYPE given)
    {
        if (type == D3DXPT_FLOAT)
            return Bits(static_cast<float>(i));
        if (type == D3DXPT_BOOL || given == D3DXPT_BOOL)
            return i ? 1u : 0u;
        return static_cast<uint32_t>(i);
    }

    HRESULT SetInts(D3DXHANDLE parameter, const int32_t* values, uint32_t count, uint32_t,
                    D3DXPARAMETER_TYPE given)
    {
        ParamRef r = ResolveParameter(parameter, false);
        uint32_t* words;
        size_t n;
        // Setting fewer values than the parameter has is allowed and leaves the rest as they were.
        // The whole count is checked before anything is written, so a refused call changes
        // nothing.
        if (!values || r.parameter == kNone || !Words(r, words, n) || count > n)
            return D3DERR_INVALIDCALL;
        D3DXPARAMETER_TYPE type = m_desc.parameters[r.parameter].type;
        for (uint32_t i = 0; i < count; ++i)
            words[i] = FromInt(type, values[i], given);
        Touch(r.parameter);
        return D3D_OK;
    }

    HRESULT GetInts(D3DXHANDLE parameter, int32_t* values, uint32_t count,
                    D3DXPARAMETER_TYPE wanted)
    {
        ParamRef r = ResolveParameter(parameter, true);
        uint32_t* words;
        size_t n;
        if (!values || r.parameter == kNone || !Words(r, words, n) || count > n)
            return D3DERR_INVALIDCALL;
        D3DXPARAMETER_TYPE type = m_desc.parameters[r.parameter].type;
        for (uint32_t i = 0; i < count; ++i)
        {
            int32_t v = ToInt(type, words[i]);
            // Truth is tested on the original value rather than on the converted integer, because
            // 0.5 is true but would be cut to 0.
            if (wanted == D3DXPT_BOOL)
                v = (type == D3DXPT_FLOAT ? AsFloat(words[i]) != 0.0f : words[i] != 0) ? 1 : 0;
            values[i] = v;
        }
        return D3D_OK;
    }

    // The float counterpart of SetInts, with the same check of the count against the stored words.
    // Because it writes consecutive words, it can also fill a matrix, row by row.
    HRESULT SetFloats(D3DXHANDLE parameter, const float* values, uint32_t count)
    {
        ParamRef r = ResolveParameter(parameter, false);
        uint32_t* words;
        size_t n;
        if (!values || r.parameter == kNone || !Words(r, words, n) || count > n)
            return D3DERR_INVALIDCALL;
        D3DXPARAMETER_TYPE type = m_desc.parameters[r.parameter].type;
        for (uint32_t i = 0; i < count; ++i)
            words[i] = FromFloat(type, values[i]);
        Touch(r.parameter);
        return D3D_OK;
    }

    HRESULT GetFloats(D3DXHANDLE parameter, float* values, uint32_t count)
    {
        ParamRef r = ResolveParameter(parameter, true);
        uint32_t* words;
        size_t n;
        if (!values || r.parameter == kNone || !Words(r, words, n) || count > n)
            return D3DERR_INVALIDCALL;
        D3DXPARAMETER_TYPE type = m_desc.parameters[r.parameter].type;
        for (uint32_t i = 0; i < count; ++i)
            values[i] = ToFloat(type, words[i]);
        return D3D_OK;
    }

    // count vectors of a scalar or vector parameter (or its elements).
    bool VectorTarget(D3DXHANDLE parameter, uint32_t count, ParamRef& r, const ParameterDecl*& p,
                      uint32_t*& words, size_t& n)
    {
        // Checks everything before the vector functions touch memory: the parameter is numeric,
        // its class is scalar or vector, and count vectors fit. A float4 array of 3 has 12 words,
        // so count may be 1 to 3, while one of its elements accepts only 1.
        r = ResolveParameter(parameter, true);
        if (r.parameter == kNone || !Words(r, words, n))
            return false;
        p = &m_desc.parameters[r.parameter];
        if (p->cls != D3DXPC_VECTOR && p->cls != D3DXPC_SCALAR)
            return false;
        return count >= 1 && static_cast<size_t>(count) * p->columns <= n;
    }

    // Copies the part of each 4x4 matrix that the parameter covers, converting each cell to the
    // parameter's type. Values are stored row by row for both matrix classes; the class matters
    // only when PackRegisters builds registers.
    HRESULT MatrixSet(D3DXHANDLE parameter, const D3DMATRIX* m, uint32_t count, bool transpose)
    {
        ParamRef r = ResolveParameter(parameter, false);
        uint32_t* words;
        size_t n;
        if (!m || r.parameter == kNone || !Words(r, words, n))
            return D3DERR_INVALIDCALL;
        const ParameterDecl& p = m_desc.parameters[r.parameter];
        uint32_t per = p.rows * p.columns;
        if ((p.cls != D3DXPC_MATRIX_ROWS && p.cls != D3DXPC_MATRIX_COLUMNS) || count < 1 ||
            static_cast<size_t>(count) * per > n)
            return D3DERR_INVALIDCALL;
        // For a float4x3 array, per is 12, so row 2, column 1 of matrix 1 is stored at 1 * 12 + 2
        // * 3 + 1 = 19. With transpose set, that word comes from m[1][2] of the input instead of
        // m[2][1].
        for (uint32_t e = 0; e < count; ++e)
            for (uint32_t row = 0; row < p.rows; ++row)
                for (uint32_t col = 0; col < p.columns; ++col)
                    words[e * per + row * p.columns + col] =
                        FromFloat(p.type, transpose ? m[e].m[col][row] : m[e].m[row][col]);
        Touch(r.parameter);
        return D3D_OK;
    }

    HRESULT MatrixGet(D3DXHANDLE parameter, D3DMATRIX* m, uint32_t count, bool transpose)
    {
        ParamRef r = ResolveParameter(parameter, true);
        uint32_t* words;
        size_t n;
        if (!m || r.parameter == kNone || !Words(r, words, n))
            return D3DERR_INVALIDCALL;
        const ParameterDecl& p = m_desc.parameters[r.parameter];
        uint32_t per = p.rows * p.columns;
        if ((p.cls != D3DXPC_MATRIX_ROWS && p.cls != D3DXPC_MATRIX_COLUMNS) || count < 1 ||
            static_cast<size_t>(count) * per > n)
            return D3DERR_INVALIDCALL;
        for (uint32_t e = 0; e < count; ++e)
        {
            // Cleared first, so that cells outside a smaller parameter read as 0 instead of
            // keeping what the caller had there.
            m[e] = D3DMATRIX{};
            for (uint32_t row = 0; row < p.rows; ++row)
                for (uint32_t col = 0; col < p.columns; ++col)
                {
                    float v = ToFloat(p.type, words[e * per + row * p.columns + col]);
                    (transpose ? m[e].m[col][row] : m[e].m[row][col]) = v;
                }
        }
        return D3D_OK;
    }

    // Gives the parameter the next number of a rising counter. Code that changes a value must call
    // this, or CommitChanges will not see the change. A change to one element stamps its whole
    // parameter.
    void Touch(uint32_t parameter) { m_stamps[parameter] = ++m_stamp; }

    // Holds the live parameter values and strings as well as the declarations, so setters change
    // it in place.
    EffectDescription m_desc;
    // Indexed by the program numbers found in assignments and plans.
    std::vector<CompiledProgram> m_programs;
    // Each non-null entry is a reference owned by the effect.
    std::vector<IDirect3DBaseTexture9*> m_textures; // per parameter (textures only)
    std::vector<uint64_t> m_stamps;                 // per parameter: when last changed
    uint64_t m_stamp = 0;
    // The position in this list is the target number, so entries are only ever appended, and only
    // during construction.
    std::vector<HandleTarget> m_targets;
    std::vector<uint32_t> m_paramHandle;
    std::vector<uint32_t> m_elementHandle;
    std::vector<uint32_t> m_techniqueHandle;
    std::vector<std::vector<uint32_t>> m_passHandle;
    std::unique_ptr<char[]> m_handles;
    std::unordered_map<std::string_view, uint32_t> m_byName; // top-level parameters
    std::atomic<uint32_t> m_count{1};
};

// ---------------------------------------------------------------------------------------------
// The effect compiler: reflection only.

class EffectCompiler final : public EffectBody<ID3DXEffectCompiler>
{
public:
    using EffectBody::EffectBody;

    // Answers for the base interfaces and its own one. A successful call adds a reference that the
    // caller must release, while an unknown identifier sets the output to null.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        if (iid == IID_IUnknown || iid == IID_ID3DXBaseEffect || iid == IID_ID3DXEffectCompiler)
        {
            *object = static_cast<ID3DXEffectCompiler*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// ---------------------------------------------------------------------------------------------
// The effect on a device.

class Effect final : public EffectBody<ID3DXEffect>
{
public:
    // Takes a reference on the device and reads its capabilities, which Valid needs later. The
    // plans are made here once, since assignments do not change afterwards. The first technique
    // becomes current, if there is one.
    Effect(IDirect3DDevice9* device, EffectDescription description,
           std::vector<CompiledProgram> programs)
        : EffectBody(std::move(description), std::move(programs)), m_device(device)
    {
        m_device->AddRef();
        m_device->GetDeviceCaps(&m_caps);
        Plan();
        m_technique = m_desc.techniques.empty() ? kNone : 0;
    }

    ~Effect() override
    {
        if (m_manager)
            m_manager->Release();
        // Shaders and textures are released here and set to null, because the base destructor runs
        // after this one and would otherwise release them only after the device reference is gone.
        for (CompiledProgram& p : m_programs)
        {
            if (p.vertexShader)
                p.vertexShader->Release();
            if (p.pixelShader)
                p.pixelShader->Release();
            p.vertexShader = nullptr;
            p.pixelShader = nullptr;
        }
        for (IDirect3DBaseTexture9*& t : m_textures)
        {
            if (t)
                t->Release();
            t = nullptr;
        }
        m_device->Release(); // last: what the device made goes first
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        if (iid == IID_IUnknown || iid == IID_ID3DXBaseEffect || iid == IID_ID3DXEffect)
        {
            *object = static_cast<ID3DXEffect*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = m_device;
        m_device->AddRef();
        return D3D_OK;
    }

    HRESULT SetTechnique(D3DXHANDLE technique) override
    {
        uint32_t t = ResolveTechnique(technique);
        // Refused between Begin and End: the open pass is an index into the current technique, and
        // End restores what that technique sets.
        if (t == kNone || m_inBegin)
            return D3DERR_INVALIDCALL;
        m_technique = t;
        return D3D_OK;
    }

    D3DXHANDLE GetCurrentTechnique() override
    {
        return m_technique == kNone ? nullptr : Handle(m_techniqueHandle[m_technique]);
    }

    // Tells an unknown technique, which is an invalid call, from a known one that the device
    // cannot run, which gives E_FAIL.
    HRESULT ValidateTechnique(D3DXHANDLE technique) override
    {
        uint32_t t = ResolveTechnique(technique);
        if (t == kNone)
            return D3DERR_INVALIDCALL;
        return Valid(t) ? D3D_OK : E_FAIL;
    }

    // Searches in declaration order, from the start when technique is null and otherwise from the
    // one after it, without wrapping round. When none is left it returns S_FALSE, which also
    // passes SUCCEEDED, so callers should look at *next.
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) override
    {
        if (!next)
            return D3DERR_INVALIDCALL;
        *next = nullptr;
        uint32_t from = 0;
        if (technique)
        {
            uint32_t t = ResolveTechnique(technique);
            if (t == kNone)
                return D3DERR_INVALIDCALL;
            from = t + 1;
        }
        for (uint32_t t = from; t < m_desc.techniques.size(); ++t)
        {
            if (Valid(t))
            {
                *next = Handle(m_techniqueHandle[t]);
                return D3D_OK;
            }
        }
        return S_FALSE;
    }

    // Looks in two places for each pass: the parameters its assignments depend on and the
    // registers its programs read. An element handle counts as its whole array.
    bool IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique) override
    {
        ParamRef r = ResolveParameter(parameter, false);
        uint32_t t = ResolveTechnique(technique);
        if (r.parameter == kNone || t == kNone)
            return false;
        for (size_t p = 0; p < m_plans[t].size(); ++p)
        {
            const PassPlan& plan = m_plans[t][p];
            for (const auto& deps : plan.dependencies)
                if (std::find(deps.begin(), deps.end(), r.parameter) != deps.end())
                    return true;
            for (uint32_t program : {plan.vertexProgram, plan.pixelProgram})
            {
                if (program == kNone)
                    continue;
                for (const ConstantBinding& b : m_programs[program].constants)
                    if (b.parameter == r.parameter)
                        return true;
                // A texture used by a shader is usually reached through a sampler, so the
                // sampler's own state assignments are searched as well.
                for (const ConstantBinding& b : m_programs[program].samplers)
                    if (b.parameter == r.parameter || SamplerReads(b.parameter, r.parameter))
                        return true;
            }
        }
        return false;
    }

    // Opens the current technique and keeps the flags for End. No state is sent or saved yet; that
    // starts with BeginPass.
    HRESULT Begin(uint32_t* passes, uint32_t flags) override
    {
        if (m_lost || m_inBegin || m_technique == kNone)
            return D3DERR_INVALIDCALL;
        m_inBegin = true;
        m_beginFlags = flags;
        if (passes)
            *passes = static_cast<uint32_t>(m_desc.techniques[m_technique].passes.size());
        return D3D_OK;
    }

    HRESULT BeginPass(uint32_t pass) override
    {
        // Passes cannot be nested, so the previous one must be closed by EndPass first. The lost
        // flag blocks applying until OnResetDevice.
        if (m_lost || !m_inBegin || m_pass != kNone ||
            pass >= m_desc.techniques[m_technique].passes.size())
            return D3DERR_INVALIDCALL;
        m_pass = pass;
        // Sends the whole pass, whatever the stamps say. The current stamp is then recorded, so
        // that CommitChanges compares against this moment.
        HRESULT result = ApplyPass(false);
        m_applied = m_stamp;
        return result;
    }

    // Resends only what depends on parameters set since the last application. If BeginPass
    // recorded stamp 7 and a SetFloat then makes 8, only users of that parameter are sent, and 8
    // is recorded.
    HRESULT CommitChanges() override
    {
        if (m_lost || m_pass == kNone)
            return D3DERR_INVALIDCALL;
        HRESULT result = ApplyPass(true);
        m_applied = m_stamp;
        return result;
    }

    // Only closes the pass and leaves its states on the device, where they stay until another pass
    // or End changes them.
    HRESULT EndPass() override
    {
        if (m_pass == kNone)
            return D3DERR_INVALIDCALL;
        m_pass = kNone;
        return D3D_OK;
    }

    // Also closes a pass that is still open. With D3DXFX_DONOTSAVESTATE the device keeps the
    // states of the last pass; otherwise Restore sends defaults.
    HRESULT End() override
    {
        if (!m_inBegin)
            return D3DERR_INVALIDCALL;
        m_pass = kNone;
        m_inBegin = false;
        if (m_lost || (m_beginFlags & D3DXFX_DONOTSAVESTATE))
            return D3D_OK;
        return Restore();
    }

    // Drops any open Begin and pass without restoring states, so after the reset the caller has to
    // start again with Begin.
    HRESULT OnLostDevice() override
    {
        m_lost = true;
        m_pass = kNone;
        m_inBegin = false;
        return D3D_OK;
    }

    HRESULT OnResetDevice() override
    {
        m_lost = false;
        return D3D_OK;
    }

    HRESULT SetStateManager(ID3DXEffectStateManager* manager) override
    {
        // Takes the new reference before releasing the old one, so setting the same manager again
        // cannot destroy it. Null goes back to sending states straight to the device.
        if (manager)
            manager->AddRef();
        if (m_manager)
            m_manager->Release();
        m_manager = manager;
        return D3D_OK;
    }

    HRESULT GetStateManager(ID3DXEffectStateManager** manager) override
    {
        if (!manager)
            return D3DERR_INVALIDCALL;
        *manager = m_manager;
        if (m_manager)
            m_manager->AddRef();
        return D3D_OK;
    }

private:
    Sink Out() const { return Sink{m_device, m_manager}; }

    // Says whether one of the sampler's states takes its value from the parameter, as a texture
    // assignment does.
    bool SamplerReads(uint32_t sampler, uint32_t parameter) const
    {
        uint32_t list = m_desc.parameters[sampler].samplerStates;
        if (list == kNone)
            return false;
        for (const Assignment& a : m_desc.samplerStates[list])
            if (a.parameter == parameter)
                return true;
        return false;
    }

    // What each assignment depends on, the pass's programs, and which assignment applies the
    // material and each light.
    void Plan()
    {
        m_plans.resize(m_desc.techniques.size());
        for (size_t t = 0; t < m_desc.techniques.size(); ++t)
        {
            for (const PassDecl& pass : m_desc.techniques[t].passes)
            {
                PassPlan plan;
                std::vector<uint32_t> materialDeps;
                std::map<uint32_t, std::vector<uint32_t>> lightDeps;
                size_t materialLead = kNone;
                std::map<uint32_t, size_t> lightLead;
                for (size_t i = 0; i < pass.assignments.size(); ++i)
                {
                    const Assignment& a = pass.assignments[i];
                    // An assignment from a sampler parameter depends on the sampler and also on
                    // the parameters its states use, so that changing just the texture is enough
                    // to resend the binding.
                    std::vector<uint32_t> deps;
                    if (a.parameter != kNone)
                    {
                        deps.push_back(a.parameter);
                        uint32_t list = m_desc.parameters[a.parameter].samplerStates;
                        if (list != kNone)
                            for (const Assignment& s : m_desc.samplerStates[list])
                                if (s.parameter != kNone)
                                    deps.push_back(s.parameter);
                    }
                    // Material and light fields cannot be sent one at a time, since Direct3D takes
                    // the whole structure. The first assignment of such a group becomes its lead
                    // and applies all of it; the others are skipped by ApplyPass.
                    bool lead = true;
                    if (a.state->kind == StateKind::Material)
                    {
                        lead = materialLead == kNone;
                        if (lead)
                            materialLead = i;
                        materialDeps.insert(materialDeps.end(), deps.begin(), deps.end());
                    }
                    else if (a.state->kind == StateKind::Light)
                    {
                        // Lights are grouped by index, so each light of a pass has its own lead.
                        lead = !lightLead.count(a.index);
                        if (lead)
                            lightLead[a.index] = i;
                        auto& d = lightDeps[a.index];
                        d.insert(d.end(), deps.begin(), deps.end());
                    }
                    // When a pass assigns several programs of one kind, the last one counts,
                    // matching the shader that remains set after the assignments have run in
                    // order.
                    if (a.program != kNone)
                    {
                        if (a.state->kind == StateKind::VertexShader)
                            plan.vertexProgram = a.program;
                        else
                            plan.pixelProgram = a.program;
                    }
                    plan.dependencies.push_back(std::move(deps));
                    plan.lead.push_back(lead);
                }
                // The lead takes over the dependencies of its group. If the diffuse colour comes
                // from parameter A and the power from B, the lead lists both, so a change to B
                // alone still resends the material.
                if (materialLead != kNone)
                    plan.dependencies[materialLead] = materialDeps;
                for (auto& [index, lead] : lightLead)
                    plan.dependencies[lead] = lightDeps[index];
                m_plans[t].push_back(std::move(plan));
            }
        }
    }

    // Keeps major and minor version and drops the half that tells vertex from pixel, so that
    // versions can be compared as numbers: 0xFFFF0300 becomes 0x0300.
    static uint32_t ShaderVersionNumber(uint32_t token) { return token & 0xFFFF; }

    // Gives the version token of a program, from its compiled code when known and otherwise from
    // its profile name. Returns 0 for no program, which Valid takes as nothing to check.
    uint32_t ProgramVersion(uint32_t program) const
    {
        if (program == kNone)
            return 0;
        const CompiledProgram& c = m_programs[program];
        if (c.version)
            return c.version;
        const Program& p = m_desc.programs[program];
        if (p.profile.size() >= 6)
        {
            // The digits stand at positions 3 and 5: vs_3_0 gives 0xFFFE0300. For ps_2_a the
            // letter counts as minor version 1, giving 0xFFFF0201, so a device that offers just
            // 2.0 is turned down.
            uint32_t major = static_cast<uint32_t>(p.profile[3] - '0');
            uint32_t minor = p.profile[5] >= '0' && p.profile[5] <= '9'
                                 ? static_cast<uint32_t>(p.profile[5] - '0')
                                 : 1; // 2_a, 2_b, 2_x: above 2.0
            return (p.profile[0] == 'v' ? 0xFFFE0000u : 0xFFFF0000u) | major << 8 | minor;
        }
        return 0;
    }

    // Checks each pass against the device capabilities without touching the device's state. One
    // failing pass makes the whole technique invalid.
    bool Valid(uint32_t t) const
    {
        const TechniqueDecl& tech = m_desc.techniques[t];
        for (size_t p = 0; p < tech.passes.size(); ++p)
        {
            const PassPlan& plan = m_plans[t][p];
            for (uint32_t program : {plan.vertexProgram, plan.pixelProgram})
                if (program != kNone && m_programs[program].refused)
                    return false;
            uint32_t vs = ProgramVersion(plan.vertexProgram);
            uint32_t ps = ProgramVersion(plan.pixelProgram);
            if (vs && ShaderVersionNumber(vs) > ShaderVersionNumber(m_caps.VertexShaderVersion))
                return false;
            if (ps && ShaderVersionNumber(ps) > ShaderVersionNumber(m_caps.PixelShaderVersion))
                return false;
            // The number of usable samplers depends on the pass: 16 from pixel shader 2.0 on, 6
            // for earlier pixel shaders, and the device's texture limit for the fixed pipeline.
            // Sampler 7 is therefore valid with ps_2_0 but not with ps_1_1.
            uint32_t samplers =
                ps ? (ShaderVersionNumber(ps) >= 0x200 ? 16u : 6u) : m_caps.MaxSimultaneousTextures;
            for (const Assignment& a : tech.passes[p].assignments)
            {
                switch (a.state->kind)
                {
                case StateKind::TextureStage:
                    if (a.index >= m_caps.MaxTextureBlendStages)
                        return false;
                    break;
                case StateKind::Sampler:
                case StateKind::Texture:
                case StateKind::SamplerBinding:
                    if (a.index >= samplers)
                        return false;
                    break;
                default:
                    break;
                }
            }
            // Samplers the program itself reads are held to the same limit, even when no
            // assignment in the pass names them.
            if (plan.pixelProgram != kNone)
                for (const ConstantBinding& b : m_programs[plan.pixelProgram].samplers)
                    if (b.start >= samplers)
                        return false;
        }
        return true;
    }

    // --- applying a pass ---

    // The first value of a numeric parameter as a state word.
    uint32_t Dword(uint32_t parameter, bool asFloat) const
    {
        const ParameterDecl& p = m_desc.parameters[parameter];
        // A parameter without values, such as a texture, counts as 0 here.
        uint32_t w = p.values.empty() ? 0 : p.values[0];
        // States that take a float want its bit pattern in the word, so an int parameter of 2 is
        // sent as 0x40000000. Otherwise the value is converted to an integer, and a float of 2.0
        // is sent as 2.
        if (asFloat)
            return Bits(ToFloat(p.type, w));
        return static_cast<uint32_t>(ToInt(p.type, w));
    }

    // Fills exactly n floats from the assignment's parameter or its literal words, with 0 for what
    // is missing. Literal words are taken as float bits, while parameter values are converted from
    // their type.
    void Floats(const Assignment& a, float* out, uint32_t n) const
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = 0.0f;
        if (a.parameter != kNone)
        {
            const ParameterDecl& p = m_desc.parameters[a.parameter];
            for (uint32_t i = 0; i < n && i < p.values.size(); ++i)
                out[i] = ToFloat(p.type, p.values[i]);
            // Three components asked for as four are taken as a colour or point without its last
            // part, which becomes 1 instead of 0, so an RGB parameter is opaque.
            if (n == 4 && p.values.size() == 3)
                out[3] = 1.0f;
            return;
        }
        for (uint32_t i = 0; i < n && i < a.words.size(); ++i)
            out[i] = AsFloat(a.words[i]);
    }

    // Clamps before scaling, so that a channel cannot spill into its neighbours in the packed
    // colour. fmax passes over NaN, which therefore becomes 0.
    static uint32_t Channel(float v)
    {
        float c = std::fmin(1.0f, std::fmax(0.0f, v));
        return static_cast<uint32_t>(std::lround(c * 255.0f));
    }

    uint32_t Color(const Assignment& a) const
    {
        if (a.parameter == kNone)
            return a.words.empty() ? 0 : a.words[0];
        const ParameterDecl& p = m_desc.parameters[a.parameter];
        // Integer parameters and floats with fewer than three values are taken as a colour that is
        // already packed, so only the first value is used.
        if (p.type != D3DXPT_FLOAT || p.values.size() < 3)
            return Dword(a.parameter, false);
        float c[4];
        Floats(a, c, 4);
        // Packs alpha, red, green, blue from the top byte down, although the parameter holds red
        // first. The float3 (1, 0.5, 0) gets alpha 1 from Floats and gives 0xFFFF8000.
        return Channel(c[3]) << 24 | Channel(c[0]) << 16 | Channel(c[1]) << 8 | Channel(c[2]);
    }

    // Produces the 32-bit value for any single-word state. Colours are handled first because they
    // may use several components; a literal is already stored in the form the state needs and
    // passes unchanged.
    uint32_t Word(const Assignment& a) const
    {
        bool isFloat = a.state->type == ValueType::Float;
        if (a.state->type == ValueType::Color)
            return Color(a);
        if (a.parameter != kNone)
            return Dword(a.parameter, isFloat);
        return a.words.empty() ? 0 : a.words[0];
    }

    // Registers of a numeric parameter as a program reads them: one register per vector, per
    // matrix row (rows class) or column (columns class); bool registers hold one value.
    void PackRegisters(uint32_t parameter, D3DXREGISTER_SET set, uint32_t maxRegisters,
                       std::vector<uint32_t>& out) const
    {
        out.clear();
        const ParameterDecl& p = m_desc.parameters[parameter];
        // Parameters that are not arrays have an element count of 0 but still hold one item.
        uint32_t elements = std::max(1u, p.elements);
        uint32_t per = p.rows * p.columns;
        // Registers have their own format, so values are converted from the parameter's type to
        // that of the set. A float 0.5 becomes 1 in a bool register but 0 in an int register.
        auto convert = [&](uint32_t w)
        {
            if (set == D3DXRS_FLOAT4)
                return Bits(ToFloat(p.type, w));
            if (set == D3DXRS_BOOL)
                return static_cast<uint32_t>(ToFloat(p.type, w) != 0.0f ? 1 : 0);
            return static_cast<uint32_t>(ToInt(p.type, w));
        };
        uint32_t width = set == D3DXRS_BOOL ? 1 : 4;
        for (uint32_t e = 0; e < elements; ++e)
        {
            // Assumes the parameter holds rows * columns words for each element. Callers must not
            // pass a parameter without values, which is why BuildPrograms binds numeric parameters
            // only when they have some.
            const uint32_t* v = p.values.data() + static_cast<size_t>(e) * per;
            if (set == D3DXRS_BOOL)
            {
                for (uint32_t i = 0; i < per; ++i)
                    out.push_back(convert(v[i]));
                continue;
            }
            // Storage is row by row, so a columns-class matrix is turned while packing. A float4x3
            // of that class fills 3 registers with 4 components each, and register 0 takes words
            // 0, 3, 6 and 9. In the rows class it fills 4 registers, and register 0 takes words 0,
            // 1 and 2 and then a 0.
            bool columns = p.cls == D3DXPC_MATRIX_COLUMNS;
            uint32_t registers = columns ? p.columns : p.rows;
            uint32_t components = columns ? p.rows : p.columns;
            for (uint32_t r = 0; r < registers; ++r)
                for (uint32_t c = 0; c < 4; ++c)
                {
                    uint32_t index = columns ? c * p.columns + r : r * p.columns + c;
                    out.push_back(c < components ? convert(v[index]) : 0u);
                }
        }
        // A program may use fewer registers than the parameter has. If it reads 3 registers of a
        // 4x4 matrix, the 16 words are cut to 12, so that registers assigned to other constants
        // are not overwritten.
        size_t limit = static_cast<size_t>(maxRegisters) * width;
        if (out.size() > limit)
            out.resize(limit);
        while (out.size() % width)
            out.push_back(0);
    }

    // Handles constants that a pass assigns by register number. Those that a program reads by name
    // are sent by ApplyPass from its bindings instead.
    HRESULT ApplyConstants(const Assignment& a) const
    {
        StateKind k = a.state->kind;
        int kind = (k == StateKind::VertexConstantF || k == StateKind::VertexConstantI ||
                    k == StateKind::VertexConstantB)
                       ? 0
                       : 1;
        D3DXREGISTER_SET set =
            (k == StateKind::VertexConstantF || k == StateKind::PixelConstantF)   ? D3DXRS_FLOAT4
            : (k == StateKind::VertexConstantI || k == StateKind::PixelConstantI) ? D3DXRS_INT4
                                                                                  : D3DXRS_BOOL;
        std::vector<uint32_t> words;
        if (a.parameter != kNone)
            PackRegisters(a.parameter, set, 1024, words);
        else
        {
            words = a.words;
            // Float and int registers are set four words at a time, so a literal of 6 words is
            // filled up with zeros to 8 and sent as 2 registers.
            if (set != D3DXRS_BOOL)
                while (words.size() % 4)
                    words.push_back(0);
        }
        uint32_t width = set == D3DXRS_BOOL ? 1 : 4;
        uint32_t count = static_cast<uint32_t>(words.size() / width);
        if (count == 0)
            return D3D_OK;
        return Out().Constants(kind, set, a.index, words.data(), count);
    }

    // Sends the texture and states of a sampler parameter to one stage. The stage is an argument
    // because a sampler can be bound to several. A failure does not stop the remaining states.
    HRESULT ApplySampler(uint32_t stage, uint32_t sampler, bool texturesOnly = false) const
    {
        HRESULT result = D3D_OK;
        uint32_t list = m_desc.parameters[sampler].samplerStates;
        if (list == kNone)
            return result;
        for (const Assignment& s : m_desc.samplerStates[list])
        {
            HRESULT hr = D3D_OK;
            // A texture assignment without a parameter clears the stage, so that a texture left
            // from earlier drawing is not sampled.
            if (s.state->kind == StateKind::Texture)
                hr = Out().Texture(stage, s.parameter == kNone ? nullptr : m_textures[s.parameter]);
            else if (!texturesOnly)
                hr = Out().SamplerState(stage, s.state->state, Word(s));
            if (FAILED(hr))
                result = hr;
        }
        return result;
    }

    // Turns one assignment into calls on the sink. The whole pass is passed in too, because a
    // light or material has to be collected from all its assignments.
    HRESULT ApplyAssignment(const Assignment& a, const PassDecl& pass) const
    {
        const StateInfo& s = *a.state;
        Sink out = Out();
        switch (s.kind)
        {
        case StateKind::Render:
            return out.RenderState(s.state, Word(a));
        case StateKind::TextureStage:
            return out.StageState(a.index, s.state, Word(a));
        case StateKind::Sampler:
            return out.SamplerState(a.index, s.state, Word(a));
        case StateKind::Texture:
            return out.Texture(a.index, a.parameter == kNone ? nullptr : m_textures[a.parameter]);
        case StateKind::SamplerBinding:
            return ApplySampler(a.index, a.parameter);
        case StateKind::VertexShader:
            // An assignment without a program sets a null shader, which switches that stage back
            // to the fixed pipeline.
            return out.VertexShader(a.program == kNone ? nullptr
                                                       : m_programs[a.program].vertexShader);
        case StateKind::PixelShader:
            return out.PixelShader(a.program == kNone ? nullptr
                                                      : m_programs[a.program].pixelShader);
        case StateKind::Transform:
        {
            D3DMATRIX m;
            Floats(a, &m.m[0][0], 16);
            if (a.parameter != kNone && m_desc.parameters[a.parameter].rows == 4)
            {
                const ParameterDecl& p = m_desc.parameters[a.parameter];
                for (uint32_t r = 0; r < 4; ++r)
                    for (uint32_t c = 0; c < 4; ++c)
                        m.m[r][c] = ToFloat(p.type, p.values[r * 4 + c]);
            }
            // The index picks one of a run of transforms that follow each other, such as those of
            // the texture stages.
            return out.Transform(s.state + a.index, &m);
        }
        case StateKind::VertexConstantF:
        case StateKind::VertexConstantI:
        case StateKind::VertexConstantB:
        case StateKind::PixelConstantF:
        case StateKind::PixelConstantI:
        case StateKind::PixelConstantB:
            return ApplyConstants(a);
        case StateKind::FVF:
            return out.FVF(Word(a));
        case StateKind::NPatchMode:
            // The word holds the bits of a float and has to be read back as one, not converted
            // from an integer.
            return out.NPatchMode(AsFloat(Word(a)));
        case StateKind::LightEnable:
            return out.LightEnable(a.index, Word(a) != 0);
        case StateKind::Light:
        {
            // Built afresh from every assignment to this light in the pass, so fields the pass
            // leaves out are 0. The type gets a real default, because 0 is not a valid light type.
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            for (const Assignment& f : pass.assignments)
            {
                if (f.state->kind != StateKind::Light || f.index != a.index)
                    continue;
                float v[4];
                switch (f.state->state)
                {
                case LightType:
                    light.Type = static_cast<D3DLIGHTTYPE>(Word(f));
                    break;
                case LightDiffuse:
                    // Writes through the first member into all four, relying on r, g, b and a
                    // lying next to each other in D3DCOLORVALUE.
                    Floats(f, &light.Diffuse.r, 4);
                    break;
                case LightSpecular:
                    Floats(f, &light.Specular.r, 4);
                    break;
                case LightAmbient:
                    Floats(f, &light.Ambient.r, 4);
                    break;
                case LightPosition:
                    Floats(f, v, 3);
                    light.Position = {v[0], v[1], v[2]};
                    break;
                case LightDirection:
                    Floats(f, v, 3);
                    light.Direction = {v[0], v[1], v[2]};
                    break;
                default:
                {
                    float value = AsFloat(Word(f));
                    // The remaining fields are single floats picked by their distance from
                    // LightRange. This list has to stay in the order of the state numbers, or
                    // values will land in the wrong field.
                    float* fields[] = {&light.Range,        &light.Falloff,
                                       &light.Attenuation0, &light.Attenuation1,
                                       &light.Attenuation2, &light.Theta,
                                       &light.Phi};
                    *fields[f.state->state - LightRange] = value;
                    break;
                }
                }
            }
            return out.Light(a.index, &light);
        }
        case StateKind::Material:
        {
            D3DMATERIAL9 material{};
            for (const Assignment& f : pass.assignments)
            {
                if (f.state->kind != StateKind::Material)
                    continue;
                // Indexed directly by the state number, so this order must match the material
                // state numbers. The power is a single float and is taken out before the list is
                // used.
                D3DCOLORVALUE* colours[] = {&material.Diffuse, &material.Ambient,
                                            &material.Specular, &material.Emissive};
                if (f.state->state == MaterialPower)
                    material.Power = AsFloat(Word(f));
                else
                    Floats(f, &colours[f.state->state]->r, 4);
            }
            return out.Material(&material);
        }
        }
        return D3D_OK;
    }

    // True when at least one of the parameters was set after the last application. An assignment
    // of literals has no dependencies, so it is sent by BeginPass and not again by CommitChanges.
    bool Changed(const std::vector<uint32_t>& deps) const
    {
        for (uint32_t p : deps)
            if (m_stamps[p] > m_applied)
                return true;
        return false;
    }

    // Sends the assignments in the order of the pass and then the constants and samplers its
    // programs read. A program's sampler therefore overrides an assignment to the same stage.
    HRESULT ApplyPass(bool changedOnly)
    {
        const PassDecl& pass = m_desc.techniques[m_technique].passes[m_pass];
        const PassPlan& plan = m_plans[m_technique][m_pass];
        HRESULT result = D3D_OK;
        // Keeps the first failure as the result but carries on, so one refused state does not keep
        // the rest of the pass from being set.
        auto note = [&](HRESULT hr)
        {
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        };
        for (size_t i = 0; i < pass.assignments.size(); ++i)
        {
            // This assignment belongs to a material or light that its lead sends in full.
            if (!plan.lead[i])
                continue;
            if (changedOnly && !Changed(plan.dependencies[i]))
                continue;
            note(ApplyAssignment(pass.assignments[i], pass));
        }
        // What the pass's programs read: their constants and samplers.
        std::vector<uint32_t> words;
        for (uint32_t program : {plan.vertexProgram, plan.pixelProgram})
        {
            if (program == kNone)
                continue;
            const CompiledProgram& c = m_programs[program];
            for (const ConstantBinding& b : c.constants)
            {
                if (changedOnly && m_stamps[b.parameter] <= m_applied)
                    continue;
                // Converts for this program's registers each time, since the same parameter can be
                // bound to different register sets, starts and counts in the vertex and the pixel
                // program.
                PackRegisters(b.parameter, b.set, b.count, words);
                uint32_t width = b.set == D3DXRS_BOOL ? 1 : 4;
                if (!words.empty())
                    note(Out().Constants(b.kind, b.set, b.start, words.data(),
                                         static_cast<uint32_t>(words.size() / width)));
            }
            for (const ConstantBinding& b : c.samplers)
            {
                // A sampler has to be sent again when it was set itself or when a parameter used
                // by one of its states was, most often its texture.
                bool changed = m_stamps[b.parameter] > m_applied;
                uint32_t list = m_desc.parameters[b.parameter].samplerStates;
                if (list != kNone)
                    for (const Assignment& s : m_desc.samplerStates[list])
                        changed =
                            changed || (s.parameter != kNone && m_stamps[s.parameter] > m_applied);
                if (changedOnly && !changed)
                    continue;
                note(ApplySampler(b.start, b.parameter));
            }
        }
        return result;
    }

    // Puts back Direct3D's defaults for what the current technique sets.
    HRESULT Restore()
    {
        // These two flags of Begin leave shaders or sampler states as the effect set them.
        // Textures are not covered by the sampler flag and are cleared in any case.
        bool shaders = !(m_beginFlags & D3DXFX_DONOTSAVESHADERSTATE);
        bool samplers = !(m_beginFlags & D3DXFX_DONOTSAVESAMPLERSTATE);
        // Holds kind, state and index of what has been restored, so a state set by several passes
        // is sent only once.
        std::set<std::tuple<int, uint32_t, uint32_t>> done;
        Sink out = Out();
        HRESULT result = D3D_OK;
        auto note = [&](HRESULT hr)
        {
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        };
        auto first = [&](StateKind k, uint32_t state, uint32_t index) {
            return done.insert({static_cast<int>(k), state, index}).second;
        };
        auto restoreSampler = [&](uint32_t stage, uint32_t sampler)
        {
            uint32_t list = m_desc.parameters[sampler].samplerStates;
            // Uses the same key as a direct texture assignment, so a stage set in both ways is
            // cleared once.
            if (first(StateKind::Texture, 0, stage))
                note(out.Texture(stage, nullptr));
            if (!samplers || list == kNone)
                return;
            for (const Assignment& s : m_desc.samplerStates[list])
                if (s.state->kind == StateKind::Sampler &&
                    first(StateKind::Sampler, s.state->state, stage))
                    note(out.SamplerState(stage, s.state->state, s.state->defaultValue));
        };
        const TechniqueDecl& tech = m_desc.techniques[m_technique];
        // Goes through every pass of the technique, including any that was not begun. Begin and
        // End therefore leave the same defaults whichever passes were drawn.
        for (size_t p = 0; p < tech.passes.size(); ++p)
        {
            for (const Assignment& a : tech.passes[p].assignments)
            {
                const StateInfo& s = *a.state;
                switch (s.kind)
                {
                case StateKind::Render:
                    if (first(s.kind, s.state, 0))
                        note(out.RenderState(s.state, s.defaultValue));
                    break;
                case StateKind::TextureStage:
                    // The default of a stage state can depend on the stage: in Direct3D the colour
                    // operation is modulate for stage 0 and disable for the others.
                    if (first(s.kind, s.state, a.index))
                        note(out.StageState(a.index, s.state,
                                            TextureStageDefault(s.state, a.index)));
                    break;
                case StateKind::Sampler:
                    if (samplers && first(s.kind, s.state, a.index))
                        note(out.SamplerState(a.index, s.state, s.defaultValue));
                    break;
                case StateKind::Texture:
                    if (first(s.kind, 0, a.index))
                        note(out.Texture(a.index, nullptr));
                    break;
                case StateKind::SamplerBinding:
                    restoreSampler(a.index, a.parameter);
                    break;
                case StateKind::VertexShader:
                    if (shaders && first(s.kind, 0, 0))
                        note(out.VertexShader(nullptr));
                    break;
                case StateKind::PixelShader:
                    if (shaders && first(s.kind, 0, 0))
                        note(out.PixelShader(nullptr));
                    break;
                case StateKind::Transform:
                    if (first(s.kind, s.state, a.index))
                        note(out.Transform(s.state + a.index, &kIdentity));
                    break;
                case StateKind::Material:
                    if (first(s.kind, 0, 0))
                    {
                        D3DMATERIAL9 zero{};
                        note(out.Material(&zero));
                    }
                    break;
                case StateKind::LightEnable:
                    if (first(s.kind, 0, a.index))
                        note(out.LightEnable(a.index, false));
                    break;
                case StateKind::NPatchMode:
                    if (first(s.kind, 0, 0))
                        note(out.NPatchMode(0.0f));
                    break;
                default: // constants, lights and the vertex format have no default to go back to
                    break;
                }
            }
            // Samplers read by the pixel program were set through its bindings and not by an
            // assignment, so the loop above did not meet them.
            const PassPlan& plan = m_plans[m_technique][p];
            if (plan.pixelProgram != kNone)
                for (const ConstantBinding& b : m_programs[plan.pixelProgram].samplers)
                    restoreSampler(b.start, b.parameter);
        }
        return result;
    }

    // A counted reference, taken in the constructor and released last in the destructor.
    IDirect3DDevice9* m_device;
    D3DCAPS9 m_caps{};
    // A counted reference, or null while states go straight to the device.
    ID3DXEffectStateManager* m_manager = nullptr;
    // Indexed by technique and then by pass, in parallel with the description.
    std::vector<std::vector<PassPlan>> m_plans;
    uint32_t m_technique = kNone;
    // The open pass, or kNone between passes. BeginPass, CommitChanges and EndPass use it to
    // enforce their order.
    uint32_t m_pass = kNone;
    bool m_inBegin = false;
    bool m_lost = false;
    uint32_t m_beginFlags = 0;
    // The value of m_stamp when the pass was last applied. A parameter with a higher stamp has
    // changed since then.
    uint64_t m_applied = 0;
};

// ---------------------------------------------------------------------------------------------
// Creation

std::string BufferText(ID3DXBuffer* buffer)
{
    // A null buffer or one without data gives an empty string, so the caller need not check
    // whether there were messages.
    if (!buffer || !buffer->GetBufferPointer())
        return std::string();
    const char* p = static_cast<const char*>(buffer->GetBufferPointer());
    size_t n = buffer->GetBufferSize();
    return std::string(p, strnlen(p, n));
}

// Compiles or assembles every program and reads which parameters it uses.
bool BuildPrograms(const EffectDescription& desc, IDirect3DDevice9* device, uint32_t flags,
                   std::vector<CompiledProgram>& out, std::string& errors)
{
    // Keeps the output parallel to desc.programs. On failure, entries already filled can hold
    // shaders, which the caller must free with ReleasePrograms.
    out.resize(desc.programs.size());
    for (size_t i = 0; i < desc.programs.size(); ++i)
    {
        const Program& p = desc.programs[i];
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* messages = nullptr;
        ID3DXConstantTable* table = nullptr;
        HRESULT hr;
        if (p.assembly)
            hr = D3DXAssembleShader(p.text.data(), static_cast<uint32_t>(p.text.size()), nullptr,
                                    nullptr, flags, &code, &messages);
        else
            hr = D3DXCompileShader(desc.hlsl.data(), static_cast<uint32_t>(desc.hlsl.size()),
                                   nullptr, nullptr, p.function.c_str(), p.profile.c_str(), flags,
                                   &code, &messages, &table);
        std::string text = BufferText(messages);
        if (messages)
            messages->Release();
        // Code of less than one word is treated as a failure even when the call succeeded, because
        // the version token would be missing.
        if (FAILED(hr) || !code || code->GetBufferSize() < 4)
        {
            errors += p.where + ": error: " +
                      (p.assembly ? std::string("cannot assemble the asm block")
                                  : "cannot compile '" + p.function + "' for " + p.profile) +
                      (text.empty() ? std::string("\n") : ":\n" + text + "\n");
            if (code)
                code->Release();
            if (table)
                table->Release();
            return false;
        }
        CompiledProgram& c = out[i];
        // Rounds down to whole words, since shader code is a sequence of 32-bit tokens: 103 bytes
        // would give 100.
        uint32_t bytes = code->GetBufferSize() & ~3u;
        c.code.resize(bytes / 4);
        std::memcpy(c.code.data(), code->GetBufferPointer(), bytes);
        code->Release();
        c.version = D3DXGetShaderVersion(c.code.data(), bytes);
        // Assembled code comes without a table object, so it is read from the code if a table is
        // embedded there. Without one the program has no bindings, and its constants have to be
        // assigned by register.
        if (!table)
            D3DXGetShaderConstantTable(c.code.data(), bytes, &table);
        // The upper half of the version token is 0xFFFF for pixel shaders; anything else is
        // handled as a vertex shader.
        int kind = (c.version & 0xFFFF0000u) == 0xFFFF0000u ? 1 : 0;
        // The HLSL compiler's table lists every global; a program reads those its functions name.
        std::set<std::string> reachable;
        if (!p.assembly)
            for (std::string& name : ReachableNames(desc, p.function))
                reachable.insert(std::move(name));
        if (table)
        {
            D3DXCONSTANTTABLE_DESC td{};
            if (SUCCEEDED(table->GetDesc(&td)))
            {
                for (uint32_t k = 0; k < td.Constants; ++k)
                {
                    D3DXHANDLE h = table->GetConstant(nullptr, k);
                    D3DXCONSTANT_DESC cd{};
                    uint32_t count = 1;
                    if (!h || FAILED(table->GetConstantDesc(h, &cd, &count)) || !cd.Name)
                        continue;
                    uint32_t parameter = kNone;
                    // Table entries and parameters are matched by name. An entry without a
                    // top-level parameter of that name has no value to send and is skipped.
                    for (uint32_t t : desc.topLevel)
                        if (desc.parameters[t].name == cd.Name)
                            parameter = t;
                    if (parameter == kNone || (!p.assembly && !reachable.count(cd.Name)))
                        continue;
                    const ParameterDecl& decl = desc.parameters[parameter];
                    ConstantBinding b{kind, cd.RegisterSet, cd.RegisterIndex, cd.RegisterCount,
                                      parameter};
                    if (cd.RegisterSet == D3DXRS_SAMPLER)
                    {
                        if (!IsSamplerType(decl.type))
                            continue;
                        // A sampler array takes consecutive registers: with 2 registers from 3 on,
                        // bindings for 3 and 4 are made, both to the same parameter. Vertex
                        // samplers are numbered from D3DVERTEXTEXTURESAMPLER0 in the device calls,
                        // so that offset is added here once.
                        for (uint32_t s = 0; s < std::min(cd.RegisterCount, 16u); ++s)
                        {
                            b.start =
                                cd.RegisterIndex + s + (kind == 0 ? D3DVERTEXTEXTURESAMPLER0 : 0);
                            c.samplers.push_back(b);
                        }
                    }
                    else if (IsNumericType(decl.type) && !decl.values.empty())
                        c.constants.push_back(b);
                }
            }
            table->Release();
        }
        // An effect compiler has no device, so its programs are compiled and their errors
        // reported, but no shader objects are made.
        if (device)
        {
            HRESULT made = kind == 0
                               ? device->CreateVertexShader(c.code.data(), bytes, &c.vertexShader)
                               : device->CreatePixelShader(c.code.data(), bytes, &c.pixelShader);
            // A program the device cannot run leaves its techniques invalid, not the effect.
            c.refused = FAILED(made);
        }
    }
    return true;
}

// Frees the shaders of programs that never became part of an effect. The pointers are nulled, so a
// second call would do nothing.
void ReleasePrograms(std::vector<CompiledProgram>& programs)
{
    for (CompiledProgram& p : programs)
    {
        if (p.vertexShader)
            p.vertexShader->Release();
        if (p.pixelShader)
            p.pixelShader->Release();
        p.vertexShader = nullptr;
        p.pixelShader = nullptr;
    }
}

// Reads and parses; with a device, makes an effect, else a compiler.
HRESULT Create(IDirect3DDevice9* device, const std::string& file, const std::string& directory,
               const char* text, size_t length, const D3DXMACRO* defines, ID3DXInclude* include,
               uint32_t flags, ID3DXEffect** effect, ID3DXEffectCompiler** compiler,
               ID3DXBuffer** errors)
{
    std::string messages;
    EffectDescription desc;
    std::vector<CompiledProgram> programs;
    // Programs are built only if parsing succeeded. After a parse error the list is still empty,
    // and ReleasePrograms has nothing to do.
    if (!ParseEffect(file, directory, text, length, defines, include, flags, desc, messages) ||
        !BuildPrograms(desc, device, flags, programs, messages))
    {
        ReleasePrograms(programs);
        // A failure always comes with some text, even if neither step gave a reason.
        if (messages.empty())
            messages = file + ": error: the effect cannot be made\n";
        GiveErrors(messages, errors);
        return E_FAIL;
    }
    // Messages can exist on success too, and the caller receives them in the same buffer.
    GiveErrors(messages, errors);
    // The device decides which output is written, so the caller must pass a valid pointer for that
    // one; the other may be null. Ownership of the shaders moves into the new object with the
    // vector.
    if (device)
        *effect = new Effect(device, std::move(desc), std::move(programs));
    else
        *compiler = new EffectCompiler(std::move(desc), std::move(programs));
    return D3D_OK;
}

HRESULT CreateFromFile(IDirect3DDevice9* device, const char* path, const D3DXMACRO* defines,
                       ID3DXInclude* include, uint32_t flags, ID3DXEffect** effect,
                       ID3DXEffectCompiler** compiler, ID3DXBuffer** errors)
{
    std::string name(path);
    std::string text;
    FILE* f = OpenFile(name, "rb");
    if (!f)
    {
        GiveErrors(name + ": error: cannot open the file\n", errors);
        return D3DERR_NOTFOUND;
    }
    char buffer[65536];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    {
        // Tested before appending, so the text never grows beyond 16 MiB. The loop leaves through
        // the flag, so the file is closed on this path as well.
        if (text.size() + n > (16u << 20))
        {
            tooLarge = true;
            break;
        }
        text.append(buffer, n);
    }
    std::fclose(f);
    if (tooLarge)
    {
        GiveErrors(name + ": error: the file is too large\n", errors);
        return E_FAIL;
    }
    std::string normal = NormalisePath(name);
    // The directory of the file is handed to the parser along with its name. A path of fx/a.fx
    // gives fx, a bare a.fx gives the current directory, and /a.fx would give an empty string,
    // which is turned into the root.
    size_t slash = normal.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : normal.substr(0, slash);
    if (directory.empty())
        directory = "/";
    return Create(device, name, directory, text.data(), text.size(), defines, include, flags,
                  effect, compiler, errors);
}
} // namespace

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, uint32_t dataLength,
                         const D3DXMACRO* defines, ID3DXInclude* include, uint32_t flags,
                         ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors)
{
    // The outputs are cleared before any check can fail, so the caller never sees stale pointers
    // after an error.
    if (errors)
        *errors = nullptr;
    // Null data is accepted only with a length of 0. Effect pools are refused outright, since
    // parameters here belong to a single effect.
    if (!effect || !device || (!data && dataLength) || pool)
    {
        if (effect)
            *effect = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *effect = nullptr;
    // Source from memory has no path, so messages use the name "memory" and the directory stays
    // empty.
    return Create(device, "memory", std::string(), static_cast<const char*>(data), dataLength,
                  defines, include, flags, effect, nullptr, errors);
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path,
                                  const D3DXMACRO* defines, ID3DXInclude* include, uint32_t flags,
                                  ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    // An empty path is refused here as an invalid call, whereas a path that cannot be opened gives
    // D3DERR_NOTFOUND and a message.
    if (!effect || !device || !path || !*path || pool)
    {
        if (effect)
            *effect = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *effect = nullptr;
    return CreateFromFile(device, path, defines, include, flags, effect, nullptr, errors);
}

HRESULT D3DXCreateEffectCompiler(const void* data, uint32_t dataLength, const D3DXMACRO* defines,
                                 ID3DXInclude* include, uint32_t flags,
                                 ID3DXEffectCompiler** compiler, ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    // Unlike D3DXCreateEffect this needs no device, and the null device passed on below is what
    // makes Create build a compiler object.
    if (!compiler || (!data && dataLength))
    {
        if (compiler)
            *compiler = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *compiler = nullptr;
    return Create(nullptr, "memory", std::string(), static_cast<const char*>(data), dataLength,
                  defines, include, flags, nullptr, compiler, errors);
}

HRESULT D3DXCreateEffectCompilerFromFileA(const char* path, const D3DXMACRO* defines,
                                          ID3DXInclude* include, uint32_t flags,
                                          ID3DXEffectCompiler** compiler, ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    // Makes the same checks as the effect version, apart from the device and the pool, which a
    // compiler does not take.
    if (!compiler || !path || !*path)
    {
        if (compiler)
            *compiler = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *compiler = nullptr;
    return CreateFromFile(nullptr, path, defines, include, flags, nullptr, compiler, errors);
}
} // namespace platform
