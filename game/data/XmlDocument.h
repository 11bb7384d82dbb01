#pragma once
// The in-memory tree of named elements and typed values that carries the save game, level
// files and small caches, and its text and "COMP" file forms.
//
// An element (XmlNode) maps names to entries, ordered by name byte by byte (unsigned), so
// "B" < "a" < "ab" < "b". A name occurs once per element whatever the entry's kind. An entry
// is a child element, a scalar of one of fifteen value types, or a vector of one of them.
// A pointer returned by an operation stays valid until the element holding the entry is
// cleared or the document is destroyed. A null element argument always means the root.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
struct Holder
{
    virtual ~Holder() = default;
};
template <class T>
struct Held final : Holder
{
    T value{};
};
} // namespace xml

class XmlEntry
{
public:
    XmlTypeCode GetTypeCode() const { return m_Type; }
    bool IsVector() const { return m_Vector; }
    // The child element, when this entry is one.
    XmlNode* GetChild();
    const XmlNode* GetChild() const;
    // The vector, when this entry holds a vector of element type T; null otherwise.
    template <class T>
    std::vector<T>* GetVector();
    // The scalar, when this entry holds a scalar of type T; null otherwise.
    template <class T>
    const T* GetScalar() const;

private:
    friend class XmlDocument;
    XmlTypeCode m_Type = XML_UNSUPPORTED;
    bool m_Vector = false;
    std::unique_ptr<xml::Holder> m_Value;
};

class XmlNode
{
public:
    using Entries = std::map<std::string, XmlEntry, std::less<>>;

    XmlNode();
    ~XmlNode();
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

    // Frees every entry of the element (the whole subtree); the element stays usable.
    void Clear(XmlNode* element);
    // Empties the root.
    void ClearFileBuffer();

    XmlNode& GetRoot() { return *m_Root; }
    const XmlNode& GetRoot() const { return *m_Root; }

    // Files keep the text form, or the "COMP" form while compression is on. Saving replaces
    // the file only when the whole new file was written. Loading adds to what the document
    // holds (names that exist already are skipped) and reads both forms whatever the switch
    // says; a file that cannot be read, unpacked or parsed leaves the document unchanged.
    void SetCompression(bool compressed) { m_Compressed = compressed; }
    bool GetCompression() const { return m_Compressed; }
    bool SaveXMLFile(std::u16string_view path);
    bool LoadXMLFile(std::u16string_view path);

private:
    XmlNode* Resolve(XmlNode* element) const { return element ? element : m_Root.get(); }
    XmlEntry* Insert(std::string_view name, XmlNode* element, XmlTypeCode type, bool vector,
                     std::unique_ptr<xml::Holder> value);
    // The text is made in pieces that a Writer passes on (to the file, or to the packer) as
    // they fill, never held whole.
    class Writer;
    void WriteNode(Writer& out, const XmlNode& element, int depth) const;
    void WriteValueElement(Writer& out, const std::string& name, const XmlEntry& entry) const;
    bool ParseText(std::string_view text, XmlNode& into);
    void ParseValue(XmlNode& element, std::string_view name, std::string_view type, bool vector,
                    std::string_view text);

    std::unique_ptr<XmlNode> m_Root;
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
    return &static_cast<xml::Held<std::vector<T>>*>(m_Value.get())->value;
}

template <class T>
const T* XmlEntry::GetScalar() const
{
    if (m_Vector || m_Type != XmlDocument::TypeCodeOf<T>())
        return nullptr;
    return &static_cast<const xml::Held<T>*>(m_Value.get())->value;
}

template <class T>
XmlNode* XmlDocument::AddValue(std::string_view name, const T& value, XmlNode* element)
{
    static_assert(TypeCodeOf<T>() != XML_UNSUPPORTED, "not a value type of the document");
    element = Resolve(element);
    if (element->FindEntry(name))
        return nullptr;
    auto held = std::make_unique<xml::Held<T>>();
    held->value = value;
    Insert(name, element, TypeCodeOf<T>(), false, std::move(held));
    return element;
}

template <class T>
XmlNode* XmlDocument::ReadValue(std::string_view name, T& value, XmlNode* element) const
{
    static_assert(TypeCodeOf<T>() != XML_UNSUPPORTED, "not a value type of the document");
    element = Resolve(element);
    const XmlEntry* entry = element->FindEntry(name);
    if (!entry)
        return nullptr;
    const T* stored = entry->GetScalar<T>();
    if (!stored)
        return nullptr;
    value = *stored;
    return element;
}

template <class T>
XmlEntry* XmlDocument::AddVector(std::string_view name, XmlNode* element)
{
    static_assert(TypeCodeOf<T>() != XML_UNSUPPORTED, "not a value type of the document");
    element = Resolve(element);
    if (element->FindEntry(name))
        return nullptr;
    return Insert(name, element, TypeCodeOf<T>(), true,
                  std::make_unique<xml::Held<std::vector<T>>>());
}
