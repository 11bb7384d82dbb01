/*
 * Turns a ShaderProgram into a block of 32-bit words and back. The encoder appends fields to a
 * byte string and pads it to whole words; the decoder reads the same fields in the same order, so
 * a change to one side needs the same change to the other, and old blocks are told apart by the
 * format word. The block starts with a tag that the decoder does not expect: it takes the words
 * after it, as FindComment returns them. Numbers are copied in the machine's own byte order.
 */
#include "platform/shadercode/ShaderProgram.h"

#include "platform/shadercode/ShaderCode.h"

#include <cstring>

namespace platform::shadercode
{
namespace
{
constexpr uint32_t kFormat = 1;
// Bounds a damaged block cannot pass.
constexpr uint32_t kMaxEntries = 4096;

// Texts are stored as a byte count and the bytes, without padding, so the words after one may
// start at any byte offset.
class Writer
{
public:
    void Word(uint32_t w) { m_bytes.append(reinterpret_cast<const char*>(&w), 4); }
    void Text(const std::string& s)
    {
        Word(uint32_t(s.size()));
        m_bytes += s;
    }
    std::string m_bytes;
};

// Reads with bounds checks. A failure clears ok for good, though later reads may still succeed, so
// callers may ignore single results as long as they test ok before trusting what was read.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Word(uint32_t& w)
    {
        // m_at never passes m_size, so this subtraction cannot wrap.
        if (m_size - m_at < 4)
            return Fail();
        std::memcpy(&w, m_data + m_at, 4);
        m_at += 4;
        return true;
    }
    bool Count(uint32_t& n, uint32_t limit) { return Word(n) && (n <= limit || Fail()); }
    bool Text(std::string& s)
    {
        uint32_t n = 0;
        // Word has already moved m_at past the size, so n is compared with the bytes left after
        // it; adding n to m_at instead could overflow where size_t has 32 bits.
        if (!Word(n) || n > m_size - m_at)
            return Fail();
        s.assign(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return true;
    }
    bool ok = true;

private:
    bool Fail() { return ok = false; }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace

bool EncodeProgram(const ShaderProgram& program, std::vector<uint32_t>& words, bool bounded)
{
    Writer w;
    w.Word(kProgramTag);
    w.Word(kFormat);
    w.Word(program.version);
    for (uint32_t n : program.slotCount)
        w.Word(n);
    w.Word(uint32_t(program.attributes.size()));
    for (const ShaderAttribute& a : program.attributes)
    {
        w.Word(a.usage);
        w.Word(a.index);
        w.Text(a.name);
    }
    w.Word(uint32_t(program.uniforms.size()));
    for (const ShaderUniform& u : program.uniforms)
    {
        // One byte per field, lowest first: shape 1, file 2, base type 0 and row-major set give
        // 0x01000201. DecodeProgram takes them apart with the same shifts.
        w.Word(uint32_t(u.shape) | uint32_t(u.file) << 8 | uint32_t(u.baseType) << 16 |
               uint32_t(u.rowMajor) << 24);
        w.Word(uint32_t(u.rows) | uint32_t(u.columns) << 8);
        w.Word(u.elements);
        w.Word(u.reg);
        w.Word(u.count);
        w.Word(u.slot);
        w.Word(uint32_t(u.values.size()));
        for (float f : u.values)
        {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            w.Word(bits);
        }
        w.Text(u.name);
    }
    w.Word(uint32_t(program.samplers.size()));
    for (const ShaderSampler& s : program.samplers)
    {
        w.Word(s.index);
        w.Word(s.kind);
        w.Text(s.name);
    }
    w.Text(program.glsl);
    // Nine bytes become twelve, for example. The decoder needs no mark for the padding, since the
    // last text carries its own size.
    while (w.m_bytes.size() % 4)
        w.m_bytes += '\0';
    // A comment token has 15 bits for its length, so a bounded block, tag included, must fit in
    // 32767 words; a larger one fails with words left untouched.
    if (bounded && w.m_bytes.size() / 4 > kMaxCommentWords)
        return false;
    words.resize(w.m_bytes.size() / 4);
    std::memcpy(words.data(), w.m_bytes.data(), w.m_bytes.size());
    return true;
}

bool DecodeProgram(const uint32_t* words, size_t count, ShaderProgram& program,
                   std::string& error)
{
    Reader r(reinterpret_cast<const uint8_t*>(words), count * 4);
    uint32_t format = 0, n = 0;
    // Clears what the caller passed in; after a later failure program may hold the entries read so
    // far.
    program = ShaderProgram{};
    if (!r.Word(format) || format != kFormat)
    {
        error = "unknown compiled program format";
        return false;
    }
    r.Word(program.version);
    for (uint32_t& s : program.slotCount)
        r.Count(s, 65536);
    // The limit is checked before the loop, so a damaged count cannot make it grow the list
    // without end.
    if (r.Count(n, kMaxEntries))
        for (uint32_t i = 0; i < n && r.ok; ++i)
        {
            ShaderAttribute a;
            (void)(r.Word(a.usage) && r.Word(a.index) && r.Text(a.name));
            program.attributes.push_back(std::move(a));
        }
    if (r.ok && r.Count(n, kMaxEntries))
        for (uint32_t i = 0; i < n && r.ok; ++i)
        {
            ShaderUniform u;
            uint32_t kind = 0, shape = 0, values = 0;
            // Each of these failures also clears ok, so leaving the loop ends in the error return
            // at the bottom.
            if (!r.Word(kind) || !r.Word(shape) || !r.Word(u.elements) || !r.Word(u.reg) ||
                !r.Word(u.count) || !r.Word(u.slot) || !r.Count(values, 1024))
                break;
            u.shape = ShaderUniform::Shape(kind & 0xFF);
            u.file = RegisterFile((kind >> 8) & 0xFF);
            u.baseType = uint8_t((kind >> 16) & 0xFF);
            u.rowMajor = ((kind >> 24) & 0xFF) != 0;
            u.rows = uint8_t(shape & 0xFF);
            u.columns = uint8_t((shape >> 8) & 0xFF);
            // Checked before the uniform is stored, so values outside these ranges never reach the
            // list.
            if (uint8_t(u.shape) > 3 || uint8_t(u.file) > 2 || u.baseType > 2 || u.rows < 1 ||
                u.rows > 4 || u.columns < 1 || u.columns > 4 || u.elements > 65536 ||
                u.count > 65536 || u.reg > 65536 || u.slot > 65536)
            {
                error = "damaged uniform in compiled program";
                return false;
            }
            for (uint32_t v = 0; v < values && r.ok; ++v)
            {
                uint32_t bits = 0;
                r.Word(bits);
                float f;
                std::memcpy(&f, &bits, 4);
                u.values.push_back(f);
            }
            r.Text(u.name);
            program.uniforms.push_back(std::move(u));
        }
    if (r.ok && r.Count(n, kMaxEntries))
        for (uint32_t i = 0; i < n && r.ok; ++i)
        {
            ShaderSampler s;
            (void)(r.Word(s.index) && r.Word(s.kind) && r.Text(s.name));
            program.samplers.push_back(std::move(s));
        }
    if (r.ok)
        r.Text(program.glsl);
    // Catches failures from all the reads above whose results were ignored, counts over their
    // limit included.
    if (!r.ok)
    {
        error = "compiled program is truncated";
        return false;
    }
    return true;
}
} // namespace platform::shadercode
