/*
 * Converts constant tables between their serialised bytes and ConstantTableData. Reading goes
 * through a small bounds-checked view: the header is checked first, then each fixed-size constant
 * info, whose offsets lead to a name, a type and an optional default value, with structure types
 * followed recursively. Writing does the reverse in one growing byte buffer, where the header and
 * infos are reserved up front and patched as the offsets of the appended data become known. In
 * both directions offsets count from the start of the header, not from the tag word that the
 * writer puts in front.
 */
#include "platform/d3dx9/D3DXConstantTableData.h"

#include "platform/shadercode/ShaderCode.h"

#include <cstring>

namespace platform::d3dx
{
namespace
{
constexpr size_t kHeaderSize = 28, kInfoSize = 20, kTypeSize = 16, kMemberSize = 8;
// Upper bounds on what damaged data can make the reader allocate or recurse into.
constexpr uint32_t kMaxConstants = 4096, kMaxMembers = 256, kMaxDepth = 8;

// A view that does not own its bytes. Each read checks its offset first, because offsets come from
// the data itself.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool U32(size_t at, uint32_t& v) const
    {
        // Comparing with m_size - at instead of at + 4 keeps a huge offset from wrapping round and
        // passing.
        if (at > m_size || m_size - at < 4)
            return false;
        std::memcpy(&v, m_data + at, 4);
        return true;
    }
    bool U16(size_t at, uint32_t& v) const
    {
        if (at > m_size || m_size - at < 2)
            return false;
        uint16_t s;
        std::memcpy(&s, m_data + at, 2);
        v = s;
        return true;
    }
    // A zero-terminated string that ends inside the data.
    bool Text(size_t at, std::string& s) const
    {
        if (at >= m_size)
            return false;
        // The search stops at the end of the data, so an unterminated string fails instead of
        // running on.
        const void* end = std::memchr(m_data + at, 0, m_size - at);
        if (!end)
            return false;
        s.assign(reinterpret_cast<const char*>(m_data + at),
                 static_cast<const uint8_t*>(end) - (m_data + at));
        return true;
    }
    bool Range(size_t at, size_t n) const { return at <= m_size && m_size - at >= n; }
    // Unchecked: call Range for the same bytes first.
    const uint8_t* At(size_t at) const { return m_data + at; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Fills the type fields of c from the type info at offset at, then calls itself for each structure
// member. Failure at any depth makes the whole constant fail.
bool ReadType(const Bytes& b, uint32_t at, ConstantRecord& c, uint32_t depth)
{
    uint32_t members = 0, memberInfo = 0;
    if (!b.U16(at, c.parameterClass) || !b.U16(at + 2, c.parameterType) ||
        !b.U16(at + 4, c.rows) || !b.U16(at + 6, c.columns) || !b.U16(at + 8, c.elements) ||
        !b.U16(at + 10, members) || !b.U32(at + 12, memberInfo))
        return false;
    if (c.parameterClass > 5 || c.parameterType > 19 || members > kMaxMembers)
        return false;
    if (members == 0)
        return true;
    // The depth limit stops a member whose type offset leads back to its own structure; without it
    // the recursion would not end.
    if (depth >= kMaxDepth || !b.Range(memberInfo, size_t(members) * kMemberSize))
        return false;
    for (uint32_t m = 0; m < members; ++m)
    {
        ConstantRecord member;
        uint32_t name = 0, type = 0;
        if (!b.U32(memberInfo + m * kMemberSize, name) ||
            !b.U32(memberInfo + m * kMemberSize + 4, type) || !b.Text(name, member.name) ||
            !ReadType(b, type, member, depth + 1))
            return false;
        member.registerSet = c.registerSet;
        c.members.push_back(std::move(member));
    }
    return true;
}

// Packs two 16-bit fields into one word, a in the low half: Bytes16(4, 3) gives 0x00030004.
uint32_t Bytes16(uint32_t a, uint32_t b) { return (a & 0xFFFF) | (b & 0xFFFF) << 16; }
} // namespace

// On failure the table can already hold the header fields and the constants read before the
// damaged one.
bool ReadConstantTable(const uint8_t* data, size_t size, ConstantTableData& table,
                       std::string& error)
{
    const Bytes b(data, size);
    uint32_t headerSize = 0, creator = 0, count = 0, infos = 0, flags = 0, target = 0;
    if (!b.U32(0, headerSize) || headerSize != kHeaderSize || !b.U32(4, creator) ||
        !b.U32(8, table.version) || !b.U32(12, count) || !b.U32(16, infos) || !b.U32(20, flags) ||
        !b.U32(24, target))
    {
        error = "constant table: damaged header";
        return false;
    }
    if (count > kMaxConstants || !b.Range(infos, size_t(count) * kInfoSize))
    {
        error = "constant table: constant count past the end of the table";
        return false;
    }
    // An unreadable creator or target is only descriptive text, so it becomes empty and reading
    // goes on.
    if (!b.Text(creator, table.creator))
        table.creator.clear();
    if (!b.Text(target, table.target))
        table.target.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t at = infos + size_t(i) * kInfoSize;
        ConstantRecord c;
        uint32_t name = 0, type = 0, def = 0;
        if (!b.U32(at, name) || !b.U16(at + 4, c.registerSet) ||
            !b.U16(at + 6, c.registerIndex) || !b.U16(at + 8, c.registerCount) ||
            !b.U32(at + 12, type) || !b.U32(at + 16, def) || !b.Text(name, c.name) ||
            c.registerSet > 3 || !ReadType(b, type, c, 0))
        {
            error = "constant table: damaged constant " + std::to_string(i);
            return false;
        }
        if (def != 0)
        {
            // Each register has 16 bytes of default value, so 4 registers need 64.
            const size_t bytes = size_t(c.registerCount) * 16;
            if (!b.Range(def, bytes))
            {
                error = "constant table: default value of " + c.name + " past the end";
                return false;
            }
            c.defaultValue.assign(b.At(def), b.At(def) + bytes);
        }
        table.constants.push_back(std::move(c));
    }
    return true;
}

std::vector<uint32_t> WriteConstantTable(const ConstantTableData& table)
{
    // Layout: header, constant infos, type infos, default values, then the strings.
    std::vector<uint8_t> out(kHeaderSize + table.constants.size() * kInfoSize);
    // Takes the data pointer anew on each call, since appending may move the buffer.
    const auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x)
    { std::memcpy(v.data() + at, &x, 4); };
    const auto append = [&](const void* p, size_t n)
    {
        const size_t at = out.size();
        out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return uint32_t(at);
    };
    const auto text = [&](const std::string& s)
    {
        // Padding keeps the next item on a word boundary: "abcd" takes 5 bytes with its terminator
        // and is padded to 8.
        const uint32_t at = append(s.c_str(), s.size() + 1);
        while (out.size() % 4)
            out.push_back(0);
        return at;
    };
    put32(out, 0, kHeaderSize);
    put32(out, 8, table.version);
    put32(out, 12, uint32_t(table.constants.size()));
    put32(out, 16, kHeaderSize);
    put32(out, 20, 0);
    for (size_t i = 0; i < table.constants.size(); ++i)
    {
        // Each constant appends its type info, default value and name in turn, then its reserved
        // info is patched with their offsets.
        const ConstantRecord& c = table.constants[i];
        uint32_t type[4] = {Bytes16(c.parameterClass, c.parameterType), Bytes16(c.rows, c.columns),
                            Bytes16(c.elements, 0), 0};
        const uint32_t typeAt = append(type, sizeof type);
        // Offset 0 is the header, so it can stand for no default value.
        uint32_t defAt = 0;
        if (!c.defaultValue.empty())
            defAt = append(c.defaultValue.data(), c.defaultValue.size());
        const uint32_t nameAt = text(c.name);
        const size_t at = kHeaderSize + i * kInfoSize;
        put32(out, at, nameAt);
        put32(out, at + 4, Bytes16(c.registerSet, c.registerIndex));
        put32(out, at + 8, Bytes16(c.registerCount, 0));
        put32(out, at + 12, typeAt);
        put32(out, at + 16, defAt);
    }
    put32(out, 4, text(table.creator));
    put32(out, 24, text(table.target));
    // The buffer ends with a padded string, so its size divides by 4 exactly.
    std::vector<uint32_t> words(1 + out.size() / 4);
    words[0] = shadercode::kConstantTableTag;
    std::memcpy(words.data() + 1, out.data(), out.size());
    return words;
}
} // namespace platform::d3dx
