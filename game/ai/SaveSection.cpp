/*
 * Keeps one cursor into the bound save document, which sections move and typed values use. Bind
 * puts it at the root, each opened Section moves it to a child and remembers the parent, and the
 * destructor moves it back. Sections must therefore close in reverse order, as nested scopes do.
 */
#include "game/ai/SaveSection.h"

#include "game/data/XmlDocument.h"

#include <vector>

namespace savegame
{
namespace
{
struct State
{
    // The document is not owned and must outlive its binding.
    XmlDocument* document = nullptr;
    XmlNode* current = nullptr;
    std::vector<XmlNode*> stack;
    bool loading = false;
};

State& GetState()
{
    static State state;
    return state;
}

template <class T> bool Write(std::string_view name, const T& value)
{
    State& s = GetState();
    return s.document && s.document->AddValue(name, value, s.current) != nullptr;
}

template <class T> bool Read(std::string_view name, T& value)
{
    State& s = GetState();
    return s.document && s.document->ReadValue(name, value, s.current) != nullptr;
}
} // namespace

void Bind(XmlDocument* document, bool loading)
{
    State& s = GetState();
    s.document = document;
    s.current = document ? &document->GetRoot() : nullptr;
    s.stack.clear();
    s.loading = loading;
}

bool IsLoading()
{
    return GetState().loading;
}

Section::Section(std::string_view name)
{
    State& s = GetState();
    if (!s.document)
        return;
    XmlNode* child =
        s.loading ? s.document->FindChild(name, s.current) : s.document->AddChild(name, s.current);
    // A section that fails to open leaves the cursor on the parent, where later values would then
    // go, so callers should test IsOpen first.
    if (!child)
        return;
    s.stack.push_back(s.current);
    s.current = child;
    m_Open = true;
}

Section::~Section()
{
    if (!m_Open)
        return;
    State& s = GetState();
    // The stack is empty here when Bind ran while the section was open; the old parent is gone, so
    // the root takes its place.
    if (s.stack.empty())
    {
        s.current = s.document ? &s.document->GetRoot() : nullptr;
        return;
    }
    s.current = s.stack.back();
    s.stack.pop_back();
}

bool WriteFloat(std::string_view name, float value)
{
    return Write(name, value);
}

bool WriteInt(std::string_view name, int32_t value)
{
    return Write(name, value);
}

bool WriteString(std::string_view name, const std::string& value)
{
    return Write(name, value);
}

bool ReadFloat(std::string_view name, float& value)
{
    return Read(name, value);
}

bool ReadInt(std::string_view name, int32_t& value)
{
    return Read(name, value);
}

bool ReadString(std::string_view name, std::string& value)
{
    return Read(name, value);
}
} // namespace savegame
