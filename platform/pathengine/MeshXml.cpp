/*
 * Converts a mesh to and from its XML text, and a path to and from raw bytes. For XML input,
 * Reader walks the buffer once and builds a tree of Elements, from which ReadMeshXml picks
 * vertices, triangles and stored agents into the caller's containers. Mesh::saveGround writes the
 * same element and attribute names, leaving out zero heights and negative connections, so the two
 * must be changed together. Mesh::savePath and Mesh::loadPath share a separate layout of 32-bit
 * little-endian integers: a point count, then x, y and cell for each point.
 */
#include "platform/pathengine/MeshXml.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/Path.h"
#include "platform/pathengine/Root.h"
#include "platform/pathengine/Shape.h"

#include <cstring>
#include <limits>

namespace platform::pathengine
{
namespace
{
struct Element
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Element> children;

    // Searches in document order, so with a repeated attribute the first one counts. The pointer
    // refers into this element and holds only while its attribute list is unchanged.
    const std::string* Attribute(const char* key) const
    {
        for (const auto& [k, v] : attributes)
            if (k == key)
                return &v;
        return nullptr;
    }
};

// A strict reader for the element-and-attribute subset of XML that the form uses.
class Reader
{
public:
    Reader(const char* data, size_t size) : m_p(data), m_end(data + size) {}

    bool Document(Element* root, std::string* error)
    {
        SkipMisc();
        if (!ElementAt(root, 0))
        {
            *error = m_error.empty() ? "The text is not well-formed." : m_error;
            return false;
        }
        SkipMisc();
        if (m_p != m_end)
        {
            *error = "Text follows the root element.";
            return false;
        }
        return true;
    }

private:
    static bool NameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':';
    }
    // Compares against the bytes left, so the buffer needs no terminating zero and a token cut off
    // at the end simply does not match.
    bool Starts(const char* s) const
    {
        const size_t n = std::strlen(s);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0;
    }
    void SkipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
            ++m_p;
    }
    bool SkipUntil(const char* s)
    {
        const size_t n = std::strlen(s);
        while (size_t(m_end - m_p) >= n)
        {
            if (std::memcmp(m_p, s, n) == 0)
            {
                m_p += n;
                return true;
            }
            ++m_p;
        }
        m_p = m_end;
        return false;
    }
    // White space, comments and processing instructions.
    bool SkipMisc()
    {
        for (;;)
        {
            SkipSpace();
            if (Starts("<!--"))
            {
                if (!SkipUntil("-->"))
                    return Fail("Unterminated comment.");
            }
            else if (Starts("<?"))
            {
                if (!SkipUntil("?>"))
                    return Fail("Unterminated processing instruction.");
            }
            else
            {
                return true;
            }
        }
    }
    // Keeps only the first message: when SkipMisc has failed before the root, ElementAt's later
    // "An element is missing." does not replace "Unterminated comment."
    bool Fail(const char* message)
    {
        if (m_error.empty())
            m_error = message;
        return false;
    }
    bool Name(std::string* out)
    {
        const char* s = m_p;
        while (m_p < m_end && NameChar(*m_p))
            ++m_p;
        if (m_p == s)
            return Fail("A name is missing.");
        out->assign(s, m_p);
        return true;
    }
    // Reads a value in either kind of quote; the other kind may stand inside it unescaped. Decoded
    // characters go straight to out and are not scanned again, so "&amp;lt;" gives the text
    // "&lt;". Numeric references such as "&#10;" are refused.
    bool Value(std::string* out)
    {
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return Fail("An attribute value is not quoted.");
        const char quote = *m_p++;
        out->clear();
        while (m_p < m_end && *m_p != quote)
        {
            if (*m_p == '<')
                return Fail("'<' in an attribute value.");
            if (*m_p != '&')
            {
                out->push_back(*m_p++);
                continue;
            }
            static const struct
            {
                const char* entity;
                char c;
            } entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& e : entities)
            {
                if (Starts(e.entity))
                {
                    out->push_back(e.c);
                    m_p += std::strlen(e.entity);
                    known = true;
                    break;
                }
            }
            if (!known)
                return Fail("Unknown entity in an attribute value.");
        }
        if (m_p >= m_end)
            return Fail("Unterminated attribute value.");
        ++m_p;
        return true;
    }
    // Parses one element with m_p at its '<' and leaves m_p just after its end. The first loop
    // reads attributes until "/>" or ">", the second reads children until the end tag, calling
    // itself for each.
    bool ElementAt(Element* e, int depth)
    {
        // Bounds the recursion and so the stack use. The root has depth 0, so 17 levels are
        // accepted and an 18th is refused.
        if (depth > 16)
            return Fail("Elements are nested too deeply.");
        if (m_p >= m_end || *m_p != '<')
            return Fail("An element is missing.");
        ++m_p;
        if (!Name(&e->name))
            return false;
        for (;;)
        {
            const char* before = m_p;
            SkipSpace();
            if (m_p >= m_end)
                return Fail("Unterminated element.");
            if (Starts("/>"))
            {
                m_p += 2;
                return true;
            }
            if (*m_p == '>')
            {
                ++m_p;
                break;
            }
            // No white space was skipped since the name or the last value, so a="1"b="2" is
            // refused. The tests for the tag's end come first because that end needs no space
            // before it.
            if (m_p == before)
                return Fail("Attributes must be separated by white space.");
            std::string key, value;
            if (!Name(&key))
                return false;
            SkipSpace();
            if (m_p >= m_end || *m_p != '=')
                return Fail("'=' is missing after an attribute name.");
            ++m_p;
            SkipSpace();
            if (!Value(&value))
                return false;
            e->attributes.emplace_back(std::move(key), std::move(value));
        }
        for (;;)
        {
            if (!SkipMisc())
                return false;
            if (Starts("</"))
            {
                m_p += 2;
                std::string closing;
                if (!Name(&closing))
                    return false;
                SkipSpace();
                if (closing != e->name || m_p >= m_end || *m_p != '>')
                    return Fail("An end tag does not match.");
                ++m_p;
                return true;
            }
            if (m_p >= m_end || *m_p != '<')
                return Fail("Text content is not expected.");
            // The child is parsed in place. The reference to back() stays valid through the call,
            // since the recursion adds only to the child's own list, never to this one.
            e->children.emplace_back();
            if (!ElementAt(&e->children.back(), depth + 1))
                return false;
        }
    }

    const char* m_p;
    const char* m_end;
    std::string m_error;
};

// Accepts an optional sign and decimal digits, with no spaces, and leaves out untouched on
// failure. A null text, from a missing attribute, fails like a malformed one.
bool ParseInt(const std::string* text, int32_t* out)
{
    // Twelve characters hold at most 999999999999, so v cannot overflow its 64 bits below. The
    // longest value without leading zeros, "-2147483648", takes eleven.
    if (!text || text->empty() || text->size() > 12)
        return false;
    size_t i = 0;
    bool negative = false;
    if ((*text)[0] == '-' || (*text)[0] == '+')
    {
        negative = (*text)[0] == '-';
        i = 1;
    }
    if (i == text->size())
        return false;
    int64_t v = 0;
    for (; i < text->size(); ++i)
    {
        const char c = (*text)[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    *out = int32_t(v);
    return true;
}

// Finds the single child of that name. Both none and more than one give null with the reason in
// error, which is why the scan goes on after a hit.
const Element* Child(const Element& e, const char* name, std::string* error)
{
    const Element* found = nullptr;
    for (const Element& c : e.children)
    {
        if (c.name == name)
        {
            if (found)
            {
                *error = std::string("More than one element \"") + name + "\".";
                return nullptr;
            }
            found = &c;
        }
    }
    if (!found)
        *error = std::string("The element \"") + name + "\" is missing.";
    return found;
}

void Escape(const std::string& text, std::string* out)
{
    for (char c : text)
    {
        switch (c)
        {
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '&': *out += "&amp;"; break;
        case '"': *out += "&quot;"; break;
        case '\'': *out += "&apos;"; break;
        default: *out += c;
        }
    }
}
} // namespace

// Parses the whole text before using any of it, then appends to content and agents. When a later
// value is invalid, both may already hold the entries read before it.
bool ReadMeshXml(const char* data, size_t size, MeshContent* content,
                 std::vector<StoredAgentRecord>* agents, std::string* error)
{
    if (!data)
    {
        *error = "No data.";
        return false;
    }
    Element root;
    Reader reader(data, size);
    if (!reader.Document(&root, error))
        return false;
    if (root.name != "mesh")
    {
        *error = "The root element is not \"mesh\".";
        return false;
    }
    // Each lookup runs only when the one before succeeded, so error keeps the message of the first
    // that failed and the single test of tris covers all three.
    const Element* mesh3D = Child(root, "mesh3D", error);
    const Element* verts = mesh3D ? Child(*mesh3D, "verts", error) : nullptr;
    const Element* tris = verts ? Child(*mesh3D, "tris", error) : nullptr;
    if (!tris)
        return false;
    content->connectionsGiven = true;
    for (const Element& v : verts->children)
    {
        if (v.name != "vert")
            continue;
        int32_t x, y, z = 0;
        if (!ParseInt(v.Attribute("x"), &x) || !ParseInt(v.Attribute("y"), &y) ||
            (v.Attribute("z") && !ParseInt(v.Attribute("z"), &z)))
        {
            *error = "A vertex has no valid x, y or z.";
            return false;
        }
        content->vertices.push_back({x, y});
        content->heights.push_back(z);
    }
    static const char* const corners[3] = {"edge0StartVert", "edge1StartVert", "edge2StartVert"};
    static const char* const links[3] = {"edge0Connection", "edge1Connection", "edge2Connection"};
    for (const Element& t : tris->children)
    {
        if (t.name != "tri")
            continue;
        Face f;
        for (int k = 0; k < 3; ++k)
        {
            // Corners are required, connections optional: an absent one leaves f.conn[k] at the
            // value a new Face has, while a present one must parse.
            if (!ParseInt(t.Attribute(corners[k]), &f.v[k]) ||
                (t.Attribute(links[k]) && !ParseInt(t.Attribute(links[k]), &f.conn[k])))
            {
                *error = "A triangle has no valid corners or connections.";
                return false;
            }
        }
        content->faces.push_back(f);
    }
    for (const Element& group : root.children)
    {
        if (group.name != "agents")
            continue;
        for (const Element& a : group.children)
        {
            if (a.name != "agent")
                continue;
            StoredAgentRecord r;
            const std::string* name = a.Attribute("name");
            if (!name || !ParseInt(a.Attribute("x"), &r.x) || !ParseInt(a.Attribute("y"), &r.y))
            {
                *error = "A stored agent has no valid name or position.";
                return false;
            }
            r.name = *name;
            for (const Element& v : a.children)
            {
                if (v.name != "vert")
                    continue;
                int32_t x, y;
                // r.shape holds two numbers per vertex, hence the factor 2. The size is tested
                // before the push, so kMaxShapeVertices vertices are accepted and one more is
                // refused.
                if (!ParseInt(v.Attribute("x"), &x) || !ParseInt(v.Attribute("y"), &y) ||
                    r.shape.size() >= 2 * size_t(kMaxShapeVertices))
                {
                    *error = "A stored agent's shape is not valid.";
                    return false;
                }
                r.shape.push_back(x);
                r.shape.push_back(y);
            }
            agents->push_back(std::move(r));
        }
    }
    return true;
}

// Builds the whole text in memory and hands it to the stream in one put. Vertices and faces are
// written in array order, because the corner and connection numbers refer to those positions.
void Mesh::saveGround(const char* format, iOutputStream* outputStream) const
{
    if (!format || std::strcmp(format, "xml") != 0 || !outputStream)
    {
        m_root->Report("saveGround: only the \"xml\" format is written, to an output stream.");
        return;
    }
    std::string text = "<mesh><mesh3D><verts>";
    for (size_t i = 0; i < m_vertices.size(); ++i)
    {
        text += "<vert x=\"" + std::to_string(m_vertices[i].x) + "\" y=\"" +
                std::to_string(m_vertices[i].y) + "\"";
        if (m_heights[i] != 0)
            text += " z=\"" + std::to_string(m_heights[i]) + "\"";
        text += "/>";
    }
    text += "</verts><tris>";
    for (const Face& f : m_faces)
    {
        text += "<tri";
        for (int k = 0; k < 3; ++k)
            text += " edge" + std::to_string(k) + "StartVert=\"" + std::to_string(f.v[k]) + "\"";
        for (int k = 0; k < 3; ++k)
        {
            if (f.conn[k] >= 0)
                text += " edge" + std::to_string(k) + "Connection=\"" + std::to_string(f.conn[k]) + "\"";
        }
        text += "/>";
    }
    text += "</tris></mesh3D>";
    if (!m_stored.empty())
    {
        text += "<agents>";
        for (const Agent* a : m_stored)
        {
            text += "<agent name=\"";
            // The name is the only free text in the form and so the only value that needs
            // escaping.
            Escape(a->storedName, &text);
            text += "\" x=\"" + std::to_string(a->position().x) + "\" y=\"" +
                    std::to_string(a->position().y) + "\">";
            for (const Point& p : a->shape().polygon().v)
                text += "<vert x=\"" + std::to_string(p.x) + "\" y=\"" + std::to_string(p.y) + "\"/>";
            text += "</agent>";
        }
        text += "</agents>";
    }
    text += "</mesh>";
    outputStream->put(text.data(), uint32_t(text.size()));
}

// Writes 4 bytes for the count and 12 for each point, so a path of 2 points takes 28 bytes.
// loadPath depends on this exact layout.
void Mesh::savePath(iPath* path, iOutputStream* outputStream) const
{
    const Path* p = AsPath(path);
    if (!p || !outputStream)
    {
        m_root->Report("savePath: no path or no output stream.");
        return;
    }
    std::string bytes;
    auto put32 = [&](int32_t v)
    {
        // Shifting an unsigned copy puts the lowest byte first whatever the machine's byte order;
        // a cell of -1 becomes four bytes of 0xFF.
        const uint32_t u = uint32_t(v);
        for (int k = 0; k < 4; ++k)
            bytes.push_back(char((u >> (8 * k)) & 0xFF));
    };
    put32(int32_t(p->points().size()));
    for (const cPosition& q : p->points())
    {
        put32(q.x);
        put32(q.y);
        put32(q.cell);
    }
    outputStream->put(bytes.data(), uint32_t(bytes.size()));
}

// Rebuilds a path from savePath's bytes. A mismatch of size or a point that Settle refuses gives
// null before a path object is made, so nothing has to be released on failure.
iPath* Mesh::loadPath(const char* data, uint32_t dataSize) const
{
    if (!data || dataSize < 4)
        return nullptr;
    auto get32 = [&](size_t at)
    {
        uint32_t u = 0;
        // The cast to uint8_t comes first because char may be signed: a byte of 0x80 would
        // otherwise widen to 0xFFFFFF80 and set the higher bits.
        for (int k = 0; k < 4; ++k)
            u |= uint32_t(uint8_t(data[at + size_t(k)])) << (8 * k);
        return int32_t(u);
    };
    const uint32_t count = uint32_t(get32(0));
    // The division bounds count before it is multiplied, so the product cannot wrap even where
    // size_t has 32 bits. With 28 bytes, 24 / 12 allows a count of 2, and 4 + 2 * 12 matches; a
    // trailing byte is refused, as is an empty path.
    if (count == 0 || count > (dataSize - 4) / 12 || size_t(dataSize) != 4 + size_t(count) * 12)
        return nullptr;
    std::vector<cPosition> points(count);
    for (size_t i = 0; i < count; ++i)
    {
        cPosition p{get32(4 + 12 * i), get32(8 + 12 * i), get32(12 + 12 * i)};
        if (!Settle(p))
            return nullptr;
        points[i] = p;
    }
    return m_root->NewPath(points);
}
} // namespace platform::pathengine
