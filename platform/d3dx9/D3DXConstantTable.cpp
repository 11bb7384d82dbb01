/*
 * Turns the constant table embedded in shader code into an object that finds constants by handle
 * or name and writes their values to a device. CreateConstantTable locates and parses the table;
 * the constructor then builds a tree of nodes for constants, array elements and struct members,
 * whose addresses serve as handles. Most setters flatten their input to floats, which SetFloats
 * arranges into registers and WriteRegisters converts to the type of the register set. The tree
 * does not change after construction, so handles stay valid as long as the table lives.
 */
#include "platform/d3dx9/D3DXConstantTable.h"

#include "platform/d3dx9/D3DXConstantTableData.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/shadercode/ShaderCode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace platform::d3dx
{
namespace
{
// One constant, array element or struct member. Its desc points into its own record, so a node
// must stay at its address and keep its record unchanged once Make has filled it.
struct Node
{
    // A private copy; for elements and members the register range is narrowed to their own part.
    ConstantRecord record;
    uint32_t perElement = 1; // registers of one element
    D3DXCONSTANT_DESC desc{};
    // Filled only for arrays of two or more; a single value has none and acts as its own element
    // 0.
    std::vector<std::unique_ptr<Node>> elements;
    std::vector<std::unique_ptr<Node>> members;
};

class ConstantTable final : public ID3DXConstantTable
{
public:
    ConstantTable(ConstantTableData data, std::vector<uint8_t> bytes, bool pixel)
        : m_data(std::move(data)), m_bytes(std::move(bytes)), m_pixel(pixel)
    {
        // Reads m_data because the parameter has been moved from. Make also adds to m_handles,
        // which exists by now since members are constructed before this body runs.
        for (const ConstantRecord& r : m_data.constants)
            m_top.push_back(Make(r));
    }

    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        // The decision uses the result of the decrement itself, so just one of several releasing
        // threads sees zero and deletes.
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // The raw bytes of the constant table, not the whole shader.
    void* GetBufferPointer() override { return m_bytes.data(); }
    uint32_t GetBufferSize() override { return uint32_t(m_bytes.size()); }

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        // Points into this object, so the string is valid only until the table is released.
        desc->Creator = m_data.creator.c_str();
        desc->Version = m_data.version;
        desc->Constants = uint32_t(m_top.size());
        return D3D_OK;
    }
    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc,
                            uint32_t* count) override
    {
        const Node* node = Find(constant);
        if (!node || !count)
            return D3DERR_INVALIDCALL;
        // On input count is the room in desc, on output the number of descriptions, which is 1
        // here. With a count of 0 or a null desc nothing is filled in, yet the call succeeds.
        if (desc && *count >= 1)
            *desc = node->desc;
        *count = 1;
        return D3D_OK;
    }
    uint32_t GetSamplerIndex(D3DXHANDLE sampler) override
    {
        const Node* node = Find(sampler);
        // Anything that is not a sampler gives 0xFFFFFFFF, since 0 is a valid sampler index.
        if (!node || node->record.registerSet != D3DXRS_SAMPLER)
            return uint32_t(-1);
        return node->record.registerIndex;
    }
    D3DXHANDLE GetConstant(D3DXHANDLE parent, uint32_t index) override
    {
        // A null parent means the top level; otherwise the index runs over the struct members of
        // the parent.
        if (!parent)
            return index < m_top.size() ? Handle(m_top[index].get()) : nullptr;
        const Node* node = Find(parent);
        return node && index < node->members.size() ? Handle(node->members[index].get())
                                                     : nullptr;
    }
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) override
    {
        if (!name)
            return nullptr;
        // Only direct children are compared, with no dotted paths. An unknown parent searches
        // m_empty and so finds nothing; it is a member because the reference needs a list to bind
        // to, and lists of unique_ptr cannot be copied.
        const auto& list = parent ? (Find(parent) ? Find(parent)->members : m_empty) : m_top;
        for (const auto& n : list)
            if (n->record.name == name)
                return Handle(n.get());
        return nullptr;
    }
    D3DXHANDLE GetConstantElement(D3DXHANDLE constant, uint32_t index) override
    {
        const Node* node = Find(constant);
        if (!node)
            return nullptr;
        if (node->elements.empty())
            return index == 0 ? Handle(node) : nullptr;
        return index < node->elements.size() ? Handle(node->elements[index].get()) : nullptr;
    }

    HRESULT SetDefaults(IDirect3DDevice9* device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        // Stops at the first failure; constants written before it keep their defaults on the
        // device.
        for (const auto& n : m_top)
        {
            const ConstantRecord& r = n->record;
            if (r.defaultValue.empty() || r.registerSet == D3DXRS_SAMPLER)
                continue;
            // Defaults are stored as whole registers already, so they skip the rearranging in
            // SetFloats. WriteRegisters reads 16 bytes per register, for example 64 for a 4 x 4
            // matrix in four registers.
            const HRESULT hr = WriteRegisters(device, *n, r.defaultValue.data(), r.registerCount);
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }
    HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE constant, const void* data,
                     uint32_t bytes) override
    {
        const Node* node = Find(constant);
        if (!device || !node || !data)
            return D3DERR_INVALIDCALL;
        // Only whole 4-byte values count: 10 bytes give 2 values.
        const uint32_t n = bytes / 4;
        std::vector<float> values(n);
        // The declared type decides how the raw bytes are read. Integers and bools become floats
        // here, as SetFloats takes nothing else; bools are reduced to 0 or 1.
        switch (node->record.parameterType)
        {
        case D3DXPT_FLOAT:
            std::memcpy(values.data(), data, size_t(n) * 4);
            break;
        case D3DXPT_INT:
        case D3DXPT_BOOL:
            for (uint32_t i = 0; i < n; ++i)
            {
                int32_t v;
                std::memcpy(&v, static_cast<const uint8_t*>(data) + size_t(i) * 4, 4);
                values[i] = node->record.parameterType == D3DXPT_BOOL ? (v ? 1.0f : 0.0f)
                                                                      : float(v);
            }
            break;
        // Structs, samplers and textures have no single number type to read the bytes as.
        default:
            return D3DERR_INVALIDCALL;
        }
        return SetFloats(device, *node, values.data(), n);
    }
    HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE constant, bool value) override
    {
        const float v = value ? 1.0f : 0.0f;
        return Set(device, constant, &v, 1);
    }
    HRESULT SetBoolArray(IDirect3DDevice9* device, D3DXHANDLE constant, const int32_t* values,
                         uint32_t count) override
    {
        if (!values)
            return D3DERR_INVALIDCALL;
        std::vector<float> f(count);
        for (uint32_t i = 0; i < count; ++i)
            f[i] = values[i] ? 1.0f : 0.0f;
        return Set(device, constant, f.data(), count);
    }
    HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE constant, int32_t value) override
    {
        return SetIntArray(device, constant, &value, 1);
    }
    HRESULT SetIntArray(IDirect3DDevice9* device, D3DXHANDLE constant, const int32_t* values,
                        uint32_t count) override
    {
        if (!values)
            return D3DERR_INVALIDCALL;
        // Converts each integer to float, which is exact for magnitudes up to 16,777,216.
        std::vector<float> f(values, values + count);
        return Set(device, constant, f.data(), count);
    }
    HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE constant, float value) override
    {
        return Set(device, constant, &value, 1);
    }
    HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE constant, const float* values,
                          uint32_t count) override
    {
        if (!values)
            return D3DERR_INVALIDCALL;
        return Set(device, constant, values, count);
    }
    HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE constant,
                      const D3DXVECTOR4* vector) override
    {
        return SetVectorArray(device, constant, vector, 1);
    }
    HRESULT SetVectorArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                           const D3DXVECTOR4* vectors, uint32_t count) override
    {
        const Node* node = Find(constant);
        if (!device || !node || !vectors)
            return D3DERR_INVALIDCALL;
        // Each vector fills one element's columns.
        const uint32_t columns = std::min<uint32_t>(node->record.columns, 4);
        std::vector<float> f;
        // Vectors beyond the end of the array are ignored without an error.
        for (uint32_t i = 0; i < count && i < node->record.elements; ++i)
        {
            const float v[4] = {vectors[i].x, vectors[i].y, vectors[i].z, vectors[i].w};
            f.insert(f.end(), v, v + columns);
        }
        return SetFloats(device, *node, f.data(), uint32_t(f.size()));
    }
    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE constant,
                      const D3DMATRIX* matrix) override
    {
        // The address of the parameter is not null even when the matrix is, so a null matrix is
        // caught inside the loop of SetMatrices.
        return SetMatrices(device, constant, &matrix, 1, false, true);
    }
    HRESULT SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                           const D3DMATRIX* matrices, uint32_t count) override
    {
        return SetMatrixSequence(device, constant, matrices, count, false);
    }
    HRESULT SetMatrixPointerArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                  const D3DMATRIX* const* matrices, uint32_t count) override
    {
        return SetMatrices(device, constant, matrices, count, false, false);
    }
    HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE constant,
                               const D3DMATRIX* matrix) override
    {
        return SetMatrices(device, constant, &matrix, 1, true, true);
    }
    HRESULT SetMatrixTransposeArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                    const D3DMATRIX* matrices, uint32_t count) override
    {
        return SetMatrixSequence(device, constant, matrices, count, true);
    }
    HRESULT SetMatrixTransposePointerArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                           const D3DMATRIX* const* matrices,
                                           uint32_t count) override
    {
        return SetMatrices(device, constant, matrices, count, true, false);
    }

private:
    // Builds the node for a record and, by calling itself, those of its elements and members.
    // Every node ends up in m_handles, which is what makes its address acceptable to Find.
    std::unique_ptr<Node> Make(const ConstantRecord& r)
    {
        auto node = std::make_unique<Node>();
        node->record = r;
        const uint32_t elements = std::max<uint32_t>(r.elements, 1);
        // Rounds up, because the last element may use fewer registers: 10 registers for 4 elements
        // give (10 + 3) / 4 = 3 each. At least 1 keeps elements from sharing a start.
        node->perElement = std::max<uint32_t>(1, (r.registerCount + elements - 1) / elements);
        D3DXCONSTANT_DESC& d = node->desc;
        // Taken from the node's copy, not from r, which may be a temporary of the calling Make.
        d.Name = node->record.name.c_str();
        d.RegisterSet = D3DXREGISTER_SET(r.registerSet);
        d.RegisterIndex = r.registerIndex;
        d.RegisterCount = r.registerCount;
        d.Class = D3DXPARAMETER_CLASS(r.parameterClass);
        d.Type = D3DXPARAMETER_TYPE(r.parameterType);
        d.Rows = r.rows;
        d.Columns = r.columns;
        d.Elements = elements;
        d.StructMembers = uint32_t(r.members.size());
        // Size of the packed values at 4 bytes each, not of the registers: a float4x4 array of two
        // gives 4 * 4 * 4 * 2 = 128.
        d.Bytes = 4 * r.rows * r.columns * elements;
        d.DefaultValue = node->record.defaultValue.empty() ? nullptr
                                                           : node->record.defaultValue.data();
        if (elements > 1)
            for (uint32_t i = 0; i < elements; ++i)
            {
                // The copy keeps the struct members, so each element gets its own member nodes at
                // its own registers. Setting elements to 1 ends the recursion.
                ConstantRecord e = r;
                e.elements = 1;
                // The default belongs to the array as a whole, so elements report none.
                e.defaultValue.clear();
                e.registerIndex = r.registerIndex + i * node->perElement;
                // Cuts the last element to what remains: with 10 registers and 3 per element,
                // element 3 starts at 9 and gets 1. An element wholly past the end gets 0, which
                // SetFloats refuses.
                e.registerCount = i * node->perElement < r.registerCount
                                      ? std::min(node->perElement,
                                                 r.registerCount - i * node->perElement)
                                      : 0;
                node->elements.push_back(Make(e));
            }
        // Members are laid out one after another from the first register of the struct: at c10, a
        // float4x4 takes c10 to c13 and a float4 after it c14. On an array node they therefore
        // describe the first element.
        uint32_t next = r.registerIndex;
        for (const ConstantRecord& m : r.members)
        {
            ConstantRecord member = m;
            member.registerIndex = next;
            member.registerCount = std::max<uint32_t>(1, m.rows) * std::max<uint32_t>(1, m.elements);
            next += member.registerCount;
            node->members.push_back(Make(member));
        }
        m_handles.insert(node.get());
        return node;
    }

    // Callers must treat the result as opaque: it is the address of a node, not text.
    D3DXHANDLE Handle(const Node* node) const { return reinterpret_cast<D3DXHANDLE>(node); }

    // A handle this table gave out, or a top-level name.
    const Node* Find(D3DXHANDLE handle) const
    {
        if (!handle)
            return nullptr;
        // The address is looked up before anything is read through it, so a name passed as a
        // handle is not mistaken for a node.
        if (m_handles.count(reinterpret_cast<const Node*>(handle)))
            return reinterpret_cast<const Node*>(handle);
        // Whatever is not a known node is read as a zero-terminated name, so it has to point to
        // one. Members and elements are not found by name here.
        for (const auto& n : m_top)
            if (n->record.name == handle)
                return n.get();
        return nullptr;
    }

    HRESULT Set(IDirect3DDevice9* device, D3DXHANDLE constant, const float* values,
                uint32_t count)
    {
        const Node* node = Find(constant);
        if (!device || !node)
            return D3DERR_INVALIDCALL;
        return SetFloats(device, *node, values, count);
    }

    HRESULT SetMatrixSequence(IDirect3DDevice9* device, D3DXHANDLE constant,
                              const D3DMATRIX* matrices, uint32_t count, bool transpose)
    {
        // Has to come before the pointers are formed: null plus an index would slip past the null
        // check for each matrix.
        if (!matrices)
            return D3DERR_INVALIDCALL;
        std::vector<const D3DMATRIX*> pointers(count);
        for (uint32_t i = 0; i < count; ++i)
            pointers[i] = matrices + i;
        return SetMatrices(device, constant, pointers.data(), count, transpose, false);
    }

    // Matrices by rows (m[row][column]), each filling one element.
    HRESULT SetMatrices(IDirect3DDevice9* device, D3DXHANDLE constant,
                        const D3DMATRIX* const* matrices, uint32_t count, bool transpose,
                        bool single)
    {
        const Node* node = Find(constant);
        if (!device || !node || !matrices)
            return D3DERR_INVALIDCALL;
        (void)single;
        // A D3DMATRIX has four rows and columns. SetFloats applies the same cap, so both agree on
        // the number of values per element.
        const uint32_t rows = std::min<uint32_t>(node->record.rows, 4);
        const uint32_t columns = std::min<uint32_t>(node->record.columns, 4);
        std::vector<float> f;
        for (uint32_t i = 0; i < count && i < node->record.elements; ++i)
        {
            // Nothing has been sent yet, so a null entry fails the call without a partial update.
            if (!matrices[i])
                return D3DERR_INVALIDCALL;
            // Values go out row by row even for constants stored by columns; SetFloats does that
            // rearranging. The transposed form only swaps the indices: row 1, column 3 reads
            // m[3][1].
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = 0; c < columns; ++c)
                    f.push_back(transpose ? matrices[i]->m[c][r] : matrices[i]->m[r][c]);
        }
        return SetFloats(device, *node, f.data(), uint32_t(f.size()));
    }

    // Values in the constant's own order (element by element, rows of columns) to registers.
    HRESULT SetFloats(IDirect3DDevice9* device, const Node& node, const float* values,
                      uint32_t count)
    {
        const ConstantRecord& r = node.record;
        // Samplers hold no numbers, and a constant without registers has nowhere to write.
        if (r.registerSet == D3DXRS_SAMPLER || r.registerCount == 0)
            return D3DERR_INVALIDCALL;
        const uint32_t rows = std::max<uint32_t>(1, std::min<uint32_t>(r.rows, 4));
        const uint32_t columns = std::max<uint32_t>(1, std::min<uint32_t>(r.columns, 4));
        const uint32_t perValue = rows * columns;
        const uint32_t elements = std::max<uint32_t>(r.elements, 1);
        // Elements touched by the values, a partly filled one included: 20 floats for a float4x4
        // array of four give (20 + 15) / 16 = 2. Surplus values are cut off at the array's end.
        const uint32_t covered = std::min(elements, (count + perValue - 1) / perValue);
        if (covered == 0)
            return D3D_OK;
        // A bool register holds one value rather than four components, so the values map to
        // registers one to one and skip the layout below.
        if (r.registerSet == D3DXRS_BOOL)
        {
            const uint32_t n = std::min(count, r.registerCount);
            std::vector<int32_t> b(n);
            for (uint32_t i = 0; i < n; ++i)
                b[i] = values[i] != 0.0f;
            return m_pixel ? device->SetPixelShaderConstantB(r.registerIndex, b.data(), n)
                           : device->SetVertexShaderConstantB(r.registerIndex, b.data(), n);
        }
        // Registers of elements past the given values are not sent and keep their contents. The
        // minimum matters when the last element is short.
        const uint32_t registers = std::min(r.registerCount, covered * node.perElement);
        // Components without a value are sent as zero: one float for a float4 gives (v, 0, 0, 0),
        // and a float3 clears w.
        std::vector<float> image(size_t(registers) * 4, 0.0f);
        for (uint32_t i = 0; i < count && i / perValue < covered; ++i)
        {
            // For a column-stored float4x3, value 5 is row 5 / 3 = 1, column 5 % 3 = 2. It goes to
            // register 2, component 1, which is image index 2 * 4 + 1 = 9.
            const uint32_t e = i / perValue, row = (i % perValue) / columns, col = i % columns;
            uint32_t reg, comp;
            // Column-stored matrices use one register per column, row-stored ones one per row;
            // scalars and vectors fit in a single register.
            if (r.parameterClass == D3DXPC_MATRIX_COLUMNS)
                reg = col, comp = row;
            else if (r.parameterClass == D3DXPC_MATRIX_ROWS)
                reg = row, comp = col;
            else
                reg = 0, comp = col;
            const size_t at = (size_t(e) * node.perElement + reg) * 4 + comp;
            // A matrix may have fewer registers than columns or rows. With 3 registers for a 4 x
            // 4, values for register 3 are dropped here instead of landing in the next element.
            if (reg < node.perElement && at < image.size())
                image[at] = values[i];
        }
        return WriteRegisters(device, node, image.data(), registers);
    }

    // Takes four floats per register whatever the register set, and converts them to what the
    // device call expects.
    HRESULT WriteRegisters(IDirect3DDevice9* device, const Node& node, const void* data,
                           uint32_t registers)
    {
        const ConstantRecord& r = node.record;
        // Keeps the write from running into registers of the constant that follows.
        registers = std::min(registers, r.registerCount);
        std::vector<float> f(size_t(registers) * 4);
        std::memcpy(f.data(), data, f.size() * 4);
        switch (r.registerSet)
        {
        case D3DXRS_FLOAT4:
            return m_pixel ? device->SetPixelShaderConstantF(r.registerIndex, f.data(), registers)
                           : device->SetVertexShaderConstantF(r.registerIndex, f.data(),
                                                              registers);
        case D3DXRS_INT4:
        {
            std::vector<int32_t> i(f.size());
            // The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
            for (size_t k = 0; k < f.size(); ++k)
                i[k] = int32_t(f[k]);
            return m_pixel ? device->SetPixelShaderConstantI(r.registerIndex, i.data(), registers)
                           : device->SetVertexShaderConstantI(r.registerIndex, i.data(),
                                                              registers);
        }
        case D3DXRS_BOOL:
        {
            std::vector<int32_t> b(registers);
            // Only the first component of each register counts, so register 2 reads f[8]. Defaults
            // come this way; SetFloats sends its bools itself.
            for (uint32_t k = 0; k < registers; ++k)
                b[k] = f[size_t(k) * 4] != 0.0f;
            return m_pixel ? device->SetPixelShaderConstantB(r.registerIndex, b.data(), registers)
                           : device->SetVertexShaderConstantB(r.registerIndex, b.data(),
                                                              registers);
        }
        default:
            return D3DERR_INVALIDCALL;
        }
    }

    // Starts at 1, the reference handed to the caller of CreateConstantTable.
    std::atomic<uint32_t> m_refs{1};
    ConstantTableData m_data;
    std::vector<uint8_t> m_bytes;
    bool m_pixel;
    std::vector<std::unique_ptr<Node>> m_top;
    const std::vector<std::unique_ptr<Node>> m_empty;
    // Every node of the tree, at any depth. Find accepts an address only if it is in here.
    std::unordered_set<const Node*> m_handles;
};
} // namespace

HRESULT CreateConstantTable(const uint32_t* code, size_t sizeInBytes, ID3DXConstantTable** table)
{
    if (!table)
        return D3DERR_INVALIDCALL;
    *table = nullptr;
    const uint32_t version = shadercode::ReadVersion(code, sizeInBytes);
    // The measured size, not the caller's, bounds the search for the comment below.
    const size_t size = shadercode::MeasureCode(code, sizeInBytes);
    if (version == 0 || size == 0)
        return D3DXERR_INVALIDDATA;
    const uint32_t* words = nullptr;
    size_t count = 0;
    // Code without a constant table gets its own result, distinct from the one for damaged data.
    if (!shadercode::FindComment(code, size, shadercode::kConstantTableTag, &words, &count))
        return D3DERR_NOTFOUND;
    // FindComment counts in 32-bit words and the parser in bytes, hence the factor of 4.
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    ConstantTableData data;
    std::string error;
    if (!ReadConstantTable(bytes, count * 4, data, error))
        return D3DXERR_INVALIDDATA;
    // GetDesc reports the version of the shader code itself. The table gets its own copy of the
    // bytes, so the caller may free the code afterwards.
    data.version = version;
    *table = new ConstantTable(std::move(data), std::vector<uint8_t>(bytes, bytes + count * 4),
                               shadercode::IsPixelVersion(version));
    return D3D_OK;
}
} // namespace platform::d3dx
