#include "game/data/XmlDocument.h"

#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/LzmaBuffer.h"
#include "game/data/SafeFile.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>

namespace
{
constexpr const char* TypeStrings[] = {"",   "",  "l",  "s",  "c",  "f", "d",  "st", "wst",
                                       "b",  "ul", "us", "uc", "i", "ui", "ll", "ull"};
constexpr int32_t FirstValueCode = XML_LONG;
constexpr int32_t LastValueCode = XML_UINT64;

// Elements nested deeper than this in a file are taken for damage.
constexpr size_t MaxLoadDepth = 1000;

void LogHere(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"game\\data\\XmlDocument.cpp";
    log.m_Line = line;
}

template <class T>
struct TypeTag
{
    using Type = T;
};

// Calls visit(TypeTag<T>{}) with the value type of a code; false for any other code.
template <class Visit>
bool VisitType(int32_t code, Visit&& visit)
{
    switch (code)
    {
    case XML_LONG: visit(TypeTag<int32_t>{}); return true;
    case XML_SHORT: visit(TypeTag<int16_t>{}); return true;
    case XML_CHAR: visit(TypeTag<char>{}); return true;
    case XML_FLOAT: visit(TypeTag<float>{}); return true;
    case XML_DOUBLE: visit(TypeTag<double>{}); return true;
    case XML_STRING: visit(TypeTag<std::string>{}); return true;
    case XML_WSTRING: visit(TypeTag<std::u16string>{}); return true;
    case XML_BOOL: visit(TypeTag<bool>{}); return true;
    case XML_ULONG: visit(TypeTag<uint32_t>{}); return true;
    case XML_USHORT: visit(TypeTag<uint16_t>{}); return true;
    case XML_UCHAR: visit(TypeTag<uint8_t>{}); return true;
    case XML_INT: visit(TypeTag<XmlInt>{}); return true;
    case XML_UINT: visit(TypeTag<XmlUInt>{}); return true;
    case XML_INT64: visit(TypeTag<int64_t>{}); return true;
    case XML_UINT64: visit(TypeTag<uint64_t>{}); return true;
    default: return false;
    }
}

int32_t CodeOfTypeString(std::string_view type)
{
    for (int32_t code = FirstValueCode; code <= LastValueCode; ++code)
        if (type == TypeStrings[code])
            return code;
    return XML_UNSUPPORTED;
}

// ---- Hexadecimal forms ---------------------------------------------------------------------

constexpr char HexDigits[] = "0123456789abcdef";

void HexOfBytes(std::string& out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
    {
        const unsigned byte = static_cast<unsigned>(value >> (8 * i)) & 0xFF;
        out += HexDigits[byte >> 4];
        out += HexDigits[byte & 0xF];
    }
}

// Digits are taken without a check: a code of 87 or more counts as code - 87 ("a" to "f" give
// 10 to 15), any other as code - 48.
unsigned HexDigit(char c)
{
    const unsigned code = static_cast<unsigned char>(c);
    return code >= 87 ? code - 87 : code - 48;
}

uint64_t BytesOfHex(const char* digits, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
    {
        const uint64_t byte = (16 * HexDigit(digits[2 * i]) + HexDigit(digits[2 * i + 1])) & 0xFF;
        value |= byte << (8 * i);
    }
    return value;
}

// The bytes of one element as they lie in memory on an x86 processor (little-endian).
template <class T>
constexpr size_t ElementBytes()
{
    if constexpr (std::is_same_v<T, bool>)
        return 1;
    else if constexpr (std::is_same_v<T, XmlInt> || std::is_same_v<T, XmlUInt>)
        return 4;
    else
        return sizeof(T);
}

template <class T>
uint64_t BitsOf(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? 1 : 0;
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(value);
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<uint64_t>(value);
    else if constexpr (std::is_same_v<T, XmlInt>)
        return static_cast<uint32_t>(value.value);
    else if constexpr (std::is_same_v<T, XmlUInt>)
        return value.value;
    else
        return static_cast<std::make_unsigned_t<T>>(value);
}

template <class T>
T ValueOfBits(uint64_t bits)
{
    if constexpr (std::is_same_v<T, bool>)
        return bits != 0;
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(static_cast<uint32_t>(bits));
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(bits);
    else if constexpr (std::is_same_v<T, XmlInt>)
        return XmlInt(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    else if constexpr (std::is_same_v<T, XmlUInt>)
        return XmlUInt(static_cast<uint32_t>(bits));
    else
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// The digits go straight into room made for all of them at once.
template <class T>
void VectorToHex(std::string& out, const std::vector<T>& values)
{
    constexpr size_t bytes = ElementBytes<T>();
    const size_t start = out.size();
    out.resize(start + values.size() * 2 * bytes);
    char* at = out.data() + start;
    for (const T& value : values)
    {
        const uint64_t bits = BitsOf(value);
        for (size_t i = 0; i < bytes; ++i)
        {
            const unsigned byte = static_cast<unsigned>(bits >> (8 * i)) & 0xFF;
            *at++ = HexDigits[byte >> 4];
            *at++ = HexDigits[byte & 0xF];
        }
    }
}

// Whole elements only; digits behind the last whole element are ignored.
template <class T>
void HexToVector(std::string_view text, std::vector<T>& values)
{
    constexpr size_t bytes = ElementBytes<T>();
    const size_t count = text.size() / (2 * bytes);
    values.reserve(values.size() + count);
    for (size_t i = 0; i < count; ++i)
        values.push_back(ValueOfBits<T>(BytesOfHex(text.data() + i * 2 * bytes, bytes)));
}

// ---- Scalar texts --------------------------------------------------------------------------

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A number after optional white space (and sign); the conversion ends at the first character
// that does not fit. Text that holds no number gives 0.
template <class T>
T ParseNumber(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsWhiteSpace(text[at]))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    if constexpr (std::is_floating_point_v<T>)
    {
        T value = 0;
        std::from_chars(first, last, value);
        return value;
    }
    else if constexpr (std::is_signed_v<T>)
    {
        int64_t value = 0;
        std::from_chars(first, last, value);
        return static_cast<T>(value);
    }
    else
    {
        uint64_t value = 0;
        std::from_chars(first, last, value);
        return static_cast<T>(value);
    }
}

template <class T>
void AppendScalarText(std::string& out, const T& value)
{
    if constexpr (std::is_same_v<T, std::string_view>)
        out += value;
    else if constexpr (std::is_same_v<T, std::u16string_view>)
    {
        for (char16_t unit : value)
            HexOfBytes(out, unit, 2);
    }
    else if constexpr (std::is_same_v<T, XmlInt> || std::is_same_v<T, XmlUInt>)
        AppendScalarText(out, value.value);
    else if constexpr (std::is_same_v<T, bool>)
        out += value ? '1' : '0';
    else if constexpr (std::is_integral_v<T>)
    {
        // A char is written as its signed number, never as a character.
        using Number = std::conditional_t<std::is_same_v<T, char>, int, T>;
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, Number(value));
        out.append(digits, result.ptr);
    }
    else
        out += ValueToNarrow(value);
}

template <class T>
T ScalarOfText(std::string_view text)
{
    if constexpr (std::is_same_v<T, std::string>)
        return std::string(text);
    else if constexpr (std::is_same_v<T, std::u16string>)
    {
        // From the first non-blank character up to the next white space, four digits a unit.
        size_t begin = 0;
        while (begin < text.size() && IsWhiteSpace(text[begin]))
            ++begin;
        size_t end = begin;
        while (end < text.size() && !IsWhiteSpace(text[end]))
            ++end;
        std::u16string value;
        for (size_t at = begin; at + 4 <= end; at += 4)
            value += static_cast<char16_t>(BytesOfHex(text.data() + at, 2));
        return value;
    }
    else if constexpr (std::is_same_v<T, bool>)
        return ParseNumber<int64_t>(text) != 0;
    else if constexpr (std::is_same_v<T, XmlInt>)
        return XmlInt(ParseNumber<int32_t>(text));
    else if constexpr (std::is_same_v<T, XmlUInt>)
        return XmlUInt(ParseNumber<uint32_t>(text));
    else
        return ParseNumber<T>(text);
}

// ---- Tags ----------------------------------------------------------------------------------

struct Tag
{
    size_t begin = 0; // the "<"
    size_t end = 0;   // behind the ">"
};

// The next "<" from the position and the next ">" behind it.
bool ReadTag(std::string_view text, size_t position, Tag& tag)
{
    const size_t open = text.find('<', position);
    if (open == std::string_view::npos)
        return false;
    const size_t close = text.find('>', open);
    if (close == std::string_view::npos)
        return false;
    tag.begin = open;
    tag.end = close + 1;
    return true;
}
} // namespace

// ---- Elements ------------------------------------------------------------------------------

XmlNode::XmlNode(std::pmr::memory_resource* memory) : m_Entries(memory) {}

XmlEntry* XmlNode::FindEntry(std::string_view name)
{
    const auto it = m_Entries.find(name);
    return it == m_Entries.end() ? nullptr : &it->second;
}

// ---- Blocks --------------------------------------------------------------------------------

namespace
{
constexpr size_t HugePage = size_t(2) << 20;

size_t HugeRounded(size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}


// Where the document's blocks come from. The blocks of a large tree take tens of megabytes;
// those of two megabytes and more are backed by huge pages where the system grants them on
// request, so that filling a fresh block costs a handful of page faults instead of one per
// 4 KB page (which took a quarter of a large load). It holds no state: one serves every
// document, and it is never destroyed, so that documents that outlive others still find it.
class BlockSource final : public std::pmr::memory_resource
{
public:
    static BlockSource& Get()
    {
        static BlockSource* const source = new BlockSource;
        return *source;
    }

private:
    void* do_allocate(size_t bytes, size_t alignment) override
    {
        if (bytes >= HugePage && alignment <= HugePage)
        {
            const size_t rounded = HugeRounded(bytes);
            void* block = std::aligned_alloc(HugePage, rounded);
            if (!block)
                throw std::bad_alloc();
            ::madvise(block, rounded, MADV_HUGEPAGE); // a hint: refused, 4 KB pages serve
            return block;
        }
        return ::operator new(bytes, std::align_val_t(alignment));
    }
    void do_deallocate(void* block, size_t bytes, size_t alignment) override
    {
        if (bytes >= HugePage && alignment <= HugePage)
            std::free(block);
        else
            ::operator delete(block, std::align_val_t(alignment));
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }
};
} // namespace

// The first block holds a small document; each further one is larger than the last.
XmlDocument::XmlDocument() : m_Memory(size_t(64) << 10, &BlockSource::Get()), m_Root(&m_Memory) {}

XmlDocument::~XmlDocument()
{
    Clear(&m_Root);
}

XmlNode* XmlDocument::NewElement()
{
    return ::new (m_Memory.allocate(sizeof(XmlNode), alignof(XmlNode))) XmlNode(&m_Memory);
}

XmlEntry* XmlDocument::Insert(XmlNode& element, std::string_view name, XmlTypeCode type,
                              bool vector, bool atEnd)
{
    XmlNode::Entries& entries = element.m_Entries;
    auto at = entries.end();
    if (!atEnd || (!entries.empty() && !(std::prev(at)->first < name)))
    {
        at = entries.lower_bound(name);
        if (at != entries.end() && at->first == name)
            return nullptr;
    }
    char* copy = nullptr;
    if (!name.empty())
    {
        copy = static_cast<char*>(m_Memory.allocate(name.size(), 1));
        std::memcpy(copy, name.data(), name.size());
    }
    XmlEntry entry;
    entry.m_Type = type;
    entry.m_Vector = vector;
    return &entries.emplace_hint(at, std::string_view(copy, name.size()), entry)->second;
}

XmlNode* XmlDocument::AddChild(std::string_view name, XmlNode* parent)
{
    XmlEntry* entry = Insert(*Resolve(parent), name, XML_ELEMENT, false);
    if (!entry)
        return nullptr;
    XmlNode* child = NewElement();
    entry->Store(child);
    return child;
}

XmlNode* XmlDocument::FindChild(std::string_view name, XmlNode* parent)
{
    XmlEntry* entry = Resolve(parent)->FindEntry(name);
    return entry ? entry->GetChild() : nullptr;
}

XmlEntry* XmlDocument::FindVector(std::string_view name, XmlNode* element)
{
    XmlEntry* entry = Resolve(element)->FindEntry(name);
    return entry && entry->IsVector() ? entry : nullptr;
}

void XmlDocument::FreeVectors(XmlEntry& entry)
{
    if (entry.m_Type == XML_ELEMENT)
    {
        for (auto& [name, inner] : entry.GetChild()->m_Entries)
            FreeVectors(inner);
    }
    else if (entry.m_Type < FirstValueCode || entry.m_Type > LastValueCode)
    {
        LogHere(__LINE__);
        LOGFILES().LogError(false, u"Type not implementet!");
    }
    else if (entry.m_Vector)
    {
        xml::VectorBase* vector = entry.Stored<xml::VectorBase*>();
        if (vector->previous)
            vector->previous->next = vector->next;
        else
            m_Vectors = vector->next;
        if (vector->next)
            vector->next->previous = vector->previous;
        vector->~VectorBase();
    }
}

void XmlDocument::Clear(XmlNode* element)
{
    element = Resolve(element);
    if (element != &m_Root)
    {
        for (auto& [name, entry] : element->m_Entries)
            FreeVectors(entry);
        // The entries' memory stays with the document until the root is cleared.
        element->m_Entries.clear();
        return;
    }
    // The whole tree goes: the vectors give back their elements, then every block is freed
    // at once (the elements below the root are never taken down one by one; their entries
    // hold nothing else, as only the value types above can be added).
    while (xml::VectorBase* vector = m_Vectors)
    {
        m_Vectors = vector->next;
        vector->~VectorBase();
    }
    m_Root.m_Entries.clear();
    m_Memory.release();
}

void XmlDocument::ClearFileBuffer()
{
    Clear(&m_Root);
}

// ---- Writing -------------------------------------------------------------------------------

// Collects the text of whole lines into a piece and passes the piece on once it holds about a
// megabyte (and at the end). The piece keeps its room when the receiver leaves it there.
class XmlDocument::Writer
{
public:
    static constexpr size_t PieceSize = size_t(1) << 20;

    explicit Writer(std::function<void(std::string&)> pass) : m_Pass(std::move(pass)) { Reserve(); }

    std::string& Text() { return m_Piece; }
    // Called behind each line.
    void LineDone()
    {
        if (m_Piece.size() >= PieceSize)
            Pass();
    }
    void Finish()
    {
        if (!m_Piece.empty())
            Pass();
    }

private:
    void Reserve() { m_Piece.reserve(PieceSize + PieceSize / 4); }
    void Pass()
    {
        m_Pass(m_Piece);
        m_Piece.clear();
        if (m_Piece.capacity() < PieceSize)
            Reserve();
    }

    std::function<void(std::string&)> m_Pass;
    std::string m_Piece;
};

void XmlDocument::WriteNode(Writer& out, const XmlNode& element, int depth) const
{
    std::string& text = out.Text();
    for (const auto& [name, entry] : element.m_Entries)
    {
        text.append(static_cast<size_t>(depth), ' ');
        if (const XmlNode* child = entry.GetChild())
        {
            text += '<';
            text += name;
            text += ">\n";
            out.LineDone();
            WriteNode(out, *child, depth + 1);
            text.append(static_cast<size_t>(depth), ' ');
            text += "</";
            text += name;
            text += ">\n";
            out.LineDone();
        }
        else
            WriteValueElement(out, name, entry);
    }
}

void XmlDocument::WriteValueElement(Writer& out, std::string_view name,
                                    const XmlEntry& entry) const
{
    std::string& text = out.Text();
    const std::string_view type = TypeStrings[entry.m_Type];
    text += '<';
    text += name;
    text += '.';
    if (entry.m_Vector)
        text += 'v';
    text += type;
    text += '>';
    VisitType(entry.m_Type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>)
        {
            if (!entry.m_Vector)
            {
                const auto& value = entry.Stored<xml::Text<typename T::value_type>>();
                AppendScalarText(text, std::basic_string_view(value.data, value.size));
                return;
            }
        }
        if (!entry.m_Vector)
            AppendScalarText(text, entry.Stored<T>());
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>)
        {
            // Vectors of strings have no text form: the element stays empty.
            LogHere(__LINE__);
            LOGFILES().LogError(false, u"Nicht implementiert!");
        }
        else
            VectorToHex(text, static_cast<const xml::Vector<T>*>(
                                  entry.Stored<xml::VectorBase*>())->value);
    });
    text += "</";
    text += name;
    text += '.';
    if (entry.m_Vector)
        text += 'v';
    text += type;
    text += ">\n";
    out.LineDone();
}

bool XmlDocument::SaveXMLFile(std::u16string_view path)
{
    const std::string narrowPath = platform::Utf16ToCp1252(path);
    std::string reason;
    SafeFileWriter file;
    SafeSaveResult result = SafeSaveResult::OpenFailed;
    if (m_Compressed)
    {
        // The text is packed piece by piece on the packer's thread while the next piece is
        // written; the file is only opened once the whole block is made.
        LzmaPipe packer;
        {
            Writer writer([&packer](std::string& piece) { packer.Add(piece); });
            WriteNode(writer, m_Root, 0);
            writer.Finish();
        }
        if (!packer.Finish())
        {
            LogHere(__LINE__);
            LOGFILES().LogConsoleArg(false, u"Compression Failt: '#'", path);
            return false;
        }
        if (file.Open(narrowPath, &reason))
        {
            file.Write("COMP", 4);
            file.Write(packer.GetBuffer(), packer.GetSize());
            result = file.Commit({}, &reason);
        }
    }
    else if (file.Open(narrowPath, &reason))
    {
        // Each piece goes to the file as soon as it is full.
        Writer writer([&file](std::string& piece) { file.Write(piece.data(), piece.size()); });
        WriteNode(writer, m_Root, 0);
        writer.Finish();
        result = file.Commit({}, &reason);
    }

    switch (result)
    {
    case SafeSaveResult::Saved:
        return true;
    case SafeSaveResult::OpenFailed:
        LogHere(__LINE__);
        LOGFILES().LogConsoleArg(false, u"File \"#\" cannot be opened to write", path);
        break;
    case SafeSaveResult::WriteFailed:
        LogHere(__LINE__);
        LOGFILES().LogConsoleArg(false, u"File \"#\" could not be written", path);
        break;
    }
    LogFailedSave(narrowPath, reason, u"game\\data\\XmlDocument.cpp", __LINE__);
    return false;
}

// ---- Reading -------------------------------------------------------------------------------

namespace
{
// The bytes of a file being read, in a block of the document's source.
struct FileBytes
{
    std::pmr::memory_resource& source;
    char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    explicit FileBytes(std::pmr::memory_resource& from) : source(from) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes()
    {
        if (data)
            source.deallocate(data, capacity, 1);
    }
    // Room for `wanted` bytes, the bytes held kept.
    void Reserve(size_t wanted)
    {
        if (wanted <= capacity)
            return;
        char* grown = static_cast<char*>(source.allocate(wanted, 1));
        if (size)
            std::memcpy(grown, data, size);
        if (data)
            source.deallocate(data, capacity, 1);
        data = grown;
        capacity = wanted;
    }
};
} // namespace

void XmlDocument::ParseValue(XmlNode& element, std::string_view name, std::string_view type,
                             bool vector, std::string_view text)
{
    const int32_t code = CodeOfTypeString(type);
    if (vector && code == XML_WSTRING)
    {
        LogHere(__LINE__);
        LOGFILES().LogError(false, u"Nicht implementiert!");
        return;
    }
    VisitType(code, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        // Names mostly come in the order the elements keep them (files are written in that
        // order), so a new entry is first tried behind the last one.
        XmlEntry* entry = Insert(element, name, TypeCodeOf<T>(), vector, true);
        if (!entry)
            return; // the name is held already: the first entry stays
        if (!vector)
        {
            if constexpr (std::is_same_v<T, std::string>)
                StoreText(*entry, text);
            else
                StoreScalar(*entry, ScalarOfText<T>(text));
        }
        else
        {
            std::vector<T>* values = NewVector<T>(*entry);
            if constexpr (!std::is_same_v<T, std::string> && !std::is_same_v<T, std::u16string>)
                HexToVector(text, *values);
        }
    });
}

bool XmlDocument::ParseText(std::string_view text, XmlNode& into)
{
    // One element per level being parsed. An element whose name its parent holds already is
    // parsed into a scratch element and dropped, so its entries reach nobody.
    std::vector<XmlNode*> levels;
    levels.push_back(&into);
    XmlNode* scratch = nullptr;
    struct DropScratch
    {
        XmlDocument& document;
        XmlNode*& scratch;
        ~DropScratch()
        {
            if (scratch)
                document.Clear(scratch);
        }
    } dropScratch{*this, scratch};
    size_t position = 0;
    Tag tag;
    while (ReadTag(text, position, tag))
    {
        const std::string_view opening = text.substr(tag.begin, tag.end - tag.begin);
        if (opening.find('/') != std::string_view::npos)
        {
            // Any tag holding "/" ends the element being parsed; at the top it is skipped.
            position = tag.end;
            if (levels.size() > 1)
                levels.pop_back();
            continue;
        }
        Tag next;
        if (!ReadTag(text, tag.end, next))
            return false; // an opening tag is the last tag: the text was cut short
        const std::string_view inner = opening.substr(1, opening.size() - 2);
        const std::string_view following = text.substr(next.begin, next.end - next.begin);
        const bool isValue = following.size() == opening.size() + 1 && following[1] == '/' &&
                             following.substr(2) == opening.substr(1);
        if (isValue)
        {
            const size_t dot = inner.rfind('.');
            const std::string_view name = dot == std::string_view::npos ? inner : inner.substr(0, dot);
            std::string_view type = dot == std::string_view::npos ? inner : inner.substr(dot + 1);
            const bool vector = !type.empty() && type[0] == 'v';
            if (vector)
                type.remove_prefix(1);
            ParseValue(*levels.back(), name, type, vector,
                       text.substr(tag.end, next.begin - tag.end));
            position = next.end;
            continue;
        }
        if (levels.size() > MaxLoadDepth)
            return false;
        if (XmlEntry* entry = Insert(*levels.back(), inner, XML_ELEMENT, false, true))
        {
            XmlNode* child = NewElement();
            entry->Store(child);
            levels.push_back(child);
        }
        else
        {
            // All dropped elements share one scratch element, emptied when the parse ends.
            if (!scratch)
                scratch = NewElement();
            levels.push_back(scratch);
        }
        position = tag.end;
    }
    // Elements still open at the end of the text: it was cut short.
    return levels.size() == 1;
}

bool XmlDocument::LoadXMLFile(std::u16string_view path)
{
    FILE* file = platform::OpenFile(platform::Utf16ToCp1252(path), "rb");
    if (!file)
        return false;
    try
    {
        // Read straight into room for the whole file (never zero-filled first); a file that
        // grows meanwhile is read on.
        FileBytes bytes{BlockSource::Get()};
        if (std::fseek(file, 0, SEEK_END) == 0)
        {
            const long size = std::ftell(file);
            if (size > 0)
                bytes.Reserve(static_cast<size_t>(size));
            std::rewind(file);
        }
        for (;;)
        {
            if (bytes.size < bytes.capacity)
            {
                const size_t got =
                    std::fread(bytes.data + bytes.size, 1, bytes.capacity - bytes.size, file);
                bytes.size += got;
                if (got == 0)
                    break;
                continue;
            }
            char more = 0;
            if (std::fread(&more, 1, 1, file) != 1)
                break;
            bytes.Reserve(std::max(bytes.capacity * 2, size_t(64) << 10));
            bytes.data[bytes.size++] = more;
        }
        const bool readFailed = std::ferror(file) != 0;
        std::fclose(file);
        file = nullptr;
        if (readFailed)
            return false;

        // The text is lowered where it lies (in the file's bytes or the unpacked buffer).
        char* text = bytes.data;
        size_t length = bytes.size;
        LzmaBuffer unpacked;
        if (length >= 4 && std::string_view(text, 4) == "COMP")
        {
            if (!unpacked.Decompress(reinterpret_cast<const uint8_t*>(bytes.data) + 4,
                                     bytes.size - 4))
            {
                LogHere(__LINE__);
                LOGFILES().LogConsoleArg(false, u"File \"#\" is damaged", path);
                return false;
            }
            text = reinterpret_cast<char*>(unpacked.GetBuffer());
            length = unpacked.GetSize();
        }
        // (An empty file has no bytes at all to look at.)
        if (const void* end = length ? std::memchr(text, '\0', length) : nullptr)
            length = static_cast<size_t>(static_cast<const char*>(end) - text);
        // Without a branch, so that the loop runs over many bytes at a time.
        for (size_t i = 0; i < length; ++i)
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            text[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
        }
        const std::string_view lowered(text, length);

        // An empty document takes the text straight into its root; one that holds entries
        // parses it aside first. Either way a damaged text leaves the document as it was.
        if (m_Root.IsEmpty())
        {
            if (!ParseText(lowered, m_Root))
            {
                Clear(&m_Root);
                LogHere(__LINE__);
                LOGFILES().LogConsoleArg(false, u"File \"#\" is damaged", path);
                return false;
            }
            return true;
        }
        XmlNode loaded(&m_Memory);
        if (!ParseText(lowered, loaded))
        {
            Clear(&loaded);
            LogHere(__LINE__);
            LOGFILES().LogConsoleArg(false, u"File \"#\" is damaged", path);
            return false;
        }
        // Names the document holds already keep their entries.
        while (!loaded.m_Entries.empty())
        {
            auto entry = loaded.m_Entries.extract(loaded.m_Entries.begin());
            if (!m_Root.FindEntry(entry.key()))
                m_Root.m_Entries.insert(std::move(entry));
            else
                FreeVectors(entry.mapped());
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        if (file)
            std::fclose(file);
        LogHere(__LINE__);
        LOGFILES().LogConsoleArg(false, u"File \"#\" is damaged", path);
        return false;
    }
}
