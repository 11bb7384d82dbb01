#pragma once
// The AI systems' access to the shared save document: a section guard that enters (loading) or
// creates (saving) a named child of the current element and always leaves it again, also when
// the caller returns early, and the typed values under the current element.
//
// TODO: the save game (LoadSaveImpl behind XMLDOCUMENT(), with its current element and element
// stack) is not built yet. Until it is, the document and the direction are bound here with
// Bind; once it exists, this adapter forwards to LoadSaveImpl::BeginSection, EndSection and
// the typed value operations instead, and Bind goes.
#include <cstdint>
#include <string>
#include <string_view>

class XmlDocument;
class XmlNode;

namespace savegame
{
// Makes the document the shared save document, its root the current element and the stack
// empty; loading selects whether sections are entered (true) or created (false). Null unbinds.
void Bind(XmlDocument* document, bool loading);
bool IsLoading();

class Section
{
public:
    // Enters the named child of the current element (loading) or creates it (saving).
    explicit Section(std::string_view name);
    // Leaves the section when it was entered.
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    bool IsOpen() const { return m_Open; }

private:
    bool m_Open = false;
};

// Typed values under the current element. A write fails when the name exists there already or
// no document is bound; a read fails, leaving the variable unchanged, when the name is missing
// or holds another type.
bool WriteFloat(std::string_view name, float value);
bool WriteInt(std::string_view name, int32_t value);
bool WriteString(std::string_view name, const std::string& value);
bool ReadFloat(std::string_view name, float& value);
bool ReadInt(std::string_view name, int32_t& value);
bool ReadString(std::string_view name, std::string& value);
} // namespace savegame

// The name the AI systems use for the guard.
using SaveSection = savegame::Section;
