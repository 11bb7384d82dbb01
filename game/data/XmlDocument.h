#pragma once
// The in-memory tree of named elements and typed values that carries the save game, level
// files and small caches, and its text and "COMP" file forms.
//
// An element (XmlNode) maps names to entries, ordered by name byte by byte (unsigned), so
// "B" < "a" < "ab" < "b". A name occurs once per element whatever the entry's kind. An entry
// is a child element, a scalar of one of fifteen value types, or a vector of one of them.
// A pointer returned by an operation stays valid until the element holding the entry is
// cleared or the document is destroyed. A null element argument always means the root.
//
// The elements, names and values are placed one behind the other in blocks the document owns
// and given back together when the root is cleared, so that building and dropping a large
// tree costs no allocation per entry.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum XmlTypeCode : int32_t
{
    XML_UNSUPPORTED = 0,
    XML_ELEMENT = 1,
    XML_LONG = 2,    // "l"   int32_t
    XML_SHORT = 3,   // "s"   int16_t
    XML_CHAR = 4,    // "c"   char
    XML_FLOAT = 5,   // "f"   float
    XML_DOUBLE = 6,  // "d"   double
    XML_STRING = 7,  // "st"  std::string
    XML_WSTRING = 8, // "wst" std::u16string
    XML_BOOL = 9,    // "b"   bool
    XML_ULONG = 10,  // "ul"  uint32_t
    XML_USHORT = 11, // "us"  uint16_t
    XML_UCHAR = 12,  // "uc"  uint8_t
    XML_INT = 13,    // "i"   XmlInt
    XML_UINT = 14,   // "ui"  XmlUInt
    XML_INT64 = 15,  // "ll"  int64_t
    XML_UINT64 = 16, // "ull" uint64_t
};

// The int kind of signed and unsigned 32-bit values ("i", "ui"), kept apart from the long
// kind (int32_t "l", uint32_t "ul"): a value added as one kind is not found as the other.
struct XmlInt
{
    int32_t value = 0;
    constexpr XmlInt() = default;
    constexpr XmlInt(int32_t v) : value(v) {}
    constexpr operator int32_t() const { return value; }
};
struct XmlUInt
{
    uint32_t value = 0;
    constexpr XmlUInt() = default;
    constexpr XmlUInt(uint32_t v) : value(v) {}
    constexpr operator uint32_t() const { return value; }
};

class XmlNode;

namespace xml
{
// A vector entry's value. Its elements live on the heap, so the document keeps every vector
// on a list of its own and frees them when the entry goes.
struct VectorBase
{
    VectorBase* previous = nullptr;
    VectorBase* next = nullptr;
    virtual ~VectorBase() = default;
};
template <class T>
struct Vector final : VectorBase
{
    std::vector<T> value;
};
// The characters of a string value, kept in the document's memory.
template <class Char>
struct Text
{
    const Char* data;
    size_t size;
};
} // namespace xml

class XmlEntry
{
public:
    XmlTypeCode GetTypeCode() const { return m_Type; }
    bool IsVector() const { return m_Vector; }
    // The child element, when this entry is one.
    XmlNode* GetChild() { return m_Type == XML_ELEMENT ? Stored<XmlNode*>() : nullptr; }
    const XmlNode* GetChild() const { return m_Type == XML_ELEMENT ? Stored<XmlNode*>() : nullptr; }
    // The vector, when this entry holds a vector of element type T; null otherwise.
    template <class T>
    std::vector<T>* GetVector();
    // The scalar, when this entry holds a scalar of the number type T; null otherwise.
    template <class T>
    const T* GetScalar() const;

private:
    friend class XmlDocument;
    // The entry's value lies in place: a number, the characters of a string, the child
    // element or the vector (the last three held in the document).
    template <class T>
    T& Stored()
    {
        static_assert(sizeof(T) <= sizeof(m_Value) && std::is_trivially_copyable_v<T>);
        return *std::launder(reinterpret_cast<T*>(m_Value));
    }
    template <class T>
    const T& Stored() const
    {
        return *std::launder(reinterpret_cast<const T*>(m_Value));
    }
    template <class T>
    void Store(const T& value)
    {
        static_assert(sizeof(T) <= sizeof(m_Value) && std::is_trivially_copyable_v<T>);
        std::construct_at(reinterpret_cast<T*>(m_Value), value);
    }

    XmlTypeCode m_Type = XML_UNSUPPORTED;
    bool m_Vector = false;
    alignas(8) unsigned char m_Value[16] = {};
};

// An element. Its entries, their names and values live in the memory of the document that
// made it and go with the document's next full clear.
class XmlNode
{
public:
    using Entries = std::pmr::map<std::string_view, XmlEntry, std::less<>>;

    explicit XmlNode(std::pmr::memory_resource* memory);
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // In name order.
    const Entries& GetEntries() const { return m_Entries; }
    XmlEntry* FindEntry(std::string_view name);
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    friend class XmlDocument;
    Entries m_Entries;
};

class XmlDocument
{
public:
    XmlDocument();
    virtual ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The type code of a value type, 2 to 16; 0 for any other type.
    template <class T>
    static constexpr XmlTypeCode TypeCodeOf();

    // The new empty child; null when the parent holds the name already (as any kind of entry).
    XmlNode* AddChild(std::string_view name, XmlNode* parent = nullptr);
    // The child element; null when the name is missing or is no child element.
    XmlNode* FindChild(std::string_view name, XmlNode* parent = nullptr);

    // Adds a copy of the value; returns the element that received it, null when the name
    // exists there (the old entry stays).
    template <class T>
    XmlNode* AddValue(std::string_view name, const T& value, XmlNode* element = nullptr);
    // Copies the stored value into the variable and returns the element; null, with the
    // variable unchanged, when the name is missing or holds another type (or a vector).
    template <class T>
    XmlNode* ReadValue(std::string_view name, T& value, XmlNode* element = nullptr) const;
    // A new entry holding an empty vector of T, which the caller fills through the entry;
    // null when the name exists.
    template <class T>
    XmlEntry* AddVector(std::string_view name, XmlNode* element = nullptr);
    // The entry when it holds a vector of any element type; the caller reads it with
    // XmlEntry::GetVector of the type it stored.
    XmlEntry* FindVector(std::string_view name, XmlNode* element = nullptr);

    // Frees every entry of the element (the whole subtree); the element stays usable. Clearing
    // the root gives back all the memory the tree took.
    void Clear(XmlNode* element);
    // Empties the root.
    void ClearFileBuffer();

    XmlNode& GetRoot() { return m_Root; }
    const XmlNode& GetRoot() const { return m_Root; }

    // Files keep the text form, or the "COMP" form while compression is on. Saving replaces
    // the file only when the whole new file was written. Loading adds to what the document
    // holds (names that exist already are skipped) and reads both forms whatever the switch
    // says; a file that cannot be read, unpacked or parsed leaves the document unchanged.
    void SetCompression(bool compressed) { m_Compressed = compressed; }
    bool GetCompression() const { return m_Compressed; }
    bool SaveXMLFile(std::u16string_view path);
    bool LoadXMLFile(std::u16string_view path);

private:
    XmlNode* Resolve(XmlNode* element) const
    {
        return element ? element : const_cast<XmlNode*>(&m_Root);
    }
    // The new entry under the name (its name copied into the document's memory), or null when
    // the element holds the name. `atEnd` places it behind the last entry when its name sorts
    // there, as the names of a file being read mostly do.
    XmlEntry* Insert(XmlNode& element, std::string_view name, XmlTypeCode type, bool vector,
                     bool atEnd = false);
    XmlNode* NewElement();
    template <class T>
    std::vector<T>* NewVector(XmlEntry& entry);
    template <class Char>
    void StoreText(XmlEntry& entry, std::basic_string_view<Char> value);
    template <class T>
    void StoreScalar(XmlEntry& entry, const T& value);
    // Gives the vectors of the entry (and of its subtree) back.
    void FreeVectors(XmlEntry& entry);

    // The text is made in pieces that a Writer passes on (to the file, or to the packer) as
    // they fill, never held whole.
    class Writer;
    void WriteNode(Writer& out, const XmlNode& element, int depth) const;
    void WriteValueElement(Writer& out, std::string_view name, const XmlEntry& entry) const;
    bool ParseText(std::string_view text, XmlNode& into);
    void ParseValue(XmlNode& element, std::string_view name, std::string_view type, bool vector,
                    std::string_view text);

    // Declared first: the tree lives in it.
    std::pmr::monotonic_buffer_resource m_Memory;
    XmlNode m_Root;
    xml::VectorBase* m_Vectors = nullptr;
    bool m_Compressed = false;
};

template <class T>
constexpr XmlTypeCode XmlDocument::TypeCodeOf()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return XML_LONG;
    else if constexpr (std::is_same_v<T, int16_t>)
        return XML_SHORT;
    else if constexpr (std::is_same_v<T, char>)
        return XML_CHAR;
    else if constexpr (std::is_same_v<T, float>)
        return XML_FLOAT;
    else if constexpr (std::is_same_v<T, double>)
        return XML_DOUBLE;
    else if constexpr (std::is_same_v<T, std::string>)
        return XML_STRING;
    else if constexpr (std::is_same_v<T, std::u16string>)
        return XML_WSTRING;
    else if constexpr (std::is_same_v<T, bool>)
        return XML_BOOL;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return XML_ULONG;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return XML_USHORT;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return XML_UCHAR;
    else if constexpr (std::is_same_v<T, XmlInt>)
        return XML_INT;
    else if constexpr (std::is_same_v<T, XmlUInt>)
        return XML_UINT;
    else if constexpr (std::is_same_v<T, int64_t>)
        return XML_INT64;
    else if constexpr (std::is_same_v<T, uint64_t>)
        return XML_UINT64;
    else
        return XML_UNSUPPORTED;
}

template <class T>
std::vector<T>* XmlEntry::GetVector()
{
    if (!m_Vector || m_Type != XmlDocument::TypeCodeOf<T>())
        return nullptr;
    return &static_cast<xml::Vector<T>*>(Stored<xml::VectorBase*>())->value;
}

template <class T>
const T* XmlEntry::GetScalar() const
{
    static_assert(std::is_trivially_copyable_v<T>, "strings are read with ReadValue");
    if (m_Vector || m_Type != XmlDocument::TypeCodeOf<T>())
        return nullptr;
    return &Stored<T>();
}

template <class Char>
void XmlDocument::StoreText(XmlEntry& entry, std::basic_string_view<Char> value)
{
    Char* data = nullptr;
    if (!value.empty())
    {
        data = static_cast<Char*>(m_Memory.allocate(value.size() * sizeof(Char), alignof(Char)));
        std::char_traits<Char>::copy(data, value.data(), value.size());
    }
    entry.Store(xml::Text<Char>{data, value.size()});
}

template <class T>
void XmlDocument::StoreScalar(XmlEntry& entry, const T& value)
{
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>)
        StoreText(entry, std::basic_string_view<typename T::value_type>(value));
    else
        entry.Store(value);
}

template <class T>
std::vector<T>* XmlDocument::NewVector(XmlEntry& entry)
{
    auto* vector = ::new (m_Memory.allocate(sizeof(xml::Vector<T>), alignof(xml::Vector<T>)))
        xml::Vector<T>();
    vector->next = m_Vectors;
    if (m_Vectors)
        m_Vectors->previous = vector;
    m_Vectors = vector;
    entry.Store<xml::VectorBase*>(vector);
    return &vector->value;
}

template <class T>
XmlNode* XmlDocument::AddValue(std::string_view name, const T& value, XmlNode* element)
{
    static_assert(TypeCodeOf<T>() != XML_UNSUPPORTED, "not a value type of the document");
    element = Resolve(element);
    XmlEntry* entry = Insert(*element, name, TypeCodeOf<T>(), false);
    if (!entry)
        return nullptr;
    StoreScalar(*entry, value);
    return element;
}

template <class T>
XmlNode* XmlDocument::ReadValue(std::string_view name, T& value, XmlNode* element) const
{
    static_assert(TypeCodeOf<T>() != XML_UNSUPPORTED, "not a value type of the document");
    element = Resolve(element);
    const XmlEntry* entry = element->FindEntry(name);
    if (!entry || entry->m_Vector || entry->m_Type != TypeCodeOf<T>())
        return nullptr;
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>)
    {
        const auto& text = entry->Stored<xml::Text<typename T::value_type>>();
        if (text.size)
            value.assign(text.data, text.size);
        else
            value.clear();
    }
    else
        value = entry->Stored<T>();
    return element;
}

template <class T>
XmlEntry* XmlDocument::AddVector(std::string_view name, XmlNode* element)
{
    static_assert(TypeCodeOf<T>() != XML_UNSUPPORTED, "not a value type of the document");
    XmlEntry* entry = Insert(*Resolve(element), name, TypeCodeOf<T>(), true);
    if (entry)
        NewVector<T>(*entry);
    return entry;
}
