/*
 * Reads ini text into tables of keys, each with a list of values, and writes them back. Load reads
 * the whole file, ParseText splits it into lines, and ParseLine cleans each line and files it
 * under the current section, or in a single table when the document has no sections. Lookup and
 * editing work through a shared selection in the narrow model: first a section, then a key, then
 * its values by index. Most accessors move that selection, so the order of calls matters.
 */
#include "game/data/IniDocument.h"

#include "game/data/LogFiles.h"
#include "game/data/SafeFile.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{
// GetValue returns a reference, so its empty result must outlive the call.
const std::string g_EmptyValue;

bool ReadFileBytes(std::string_view fileName, std::string& bytes)
{
    FILE* file = platform::OpenFile(fileName, "rb");
    if (!file)
        return false;
    char chunk[16384];
    size_t got;
    // fread returns 0 both at the end of the file and on an error; ferror below tells them apart.
    // After a failure bytes may hold part of the file, which the callers discard.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Cleans one line: the comment from "//" on (the last "//" for the ANSI reader, the first for
// the Unicode reader) is cut off, the last line feed and carriage return are dropped, double
// quotes are dropped and toggle the in-quotes state, blanks outside quotes and all tabs go.
template <class String>
String CleanLine(String line, bool commentAtFirst)
{
    using Char = typename String::value_type;
    const Char slashes[] = {Char('/'), Char('/'), Char(0)};
    // For a=b//c//d the ANSI reader keeps a=b//c and the Unicode reader keeps a=b.
    const size_t comment = commentAtFirst ? line.find(slashes) : line.rfind(slashes);
    if (comment != String::npos)
        line.erase(comment);
    const size_t lineFeed = line.rfind(Char('\n'));
    if (lineFeed != String::npos)
        line.erase(lineFeed, 1);
    // ParseText has already split at line feeds, so a file with CRLF line ends still has the
    // carriage return here.
    const size_t carriageReturn = line.rfind(Char('\r'));
    if (carriageReturn != String::npos)
        line.erase(carriageReturn, 1);
    String cleaned;
    cleaned.reserve(line.size());
    // The state starts anew on each line, so an unclosed quote does not affect the next one. For
    // example, name = "my file" becomes name=my file.
    bool quoted = false;
    for (Char c : line)
    {
        if (c == Char('"'))
            quoted = !quoted;
        else if (c == Char('\t') || (c == Char(' ') && !quoted))
            continue;
        else
            cleaned += c;
    }
    return cleaned;
}

template <class String>
void ParseLine(IniModel<String>& model, const String& rawLine, bool sections, bool commentAtFirst)
{
    using Char = typename String::value_type;
    const String line = CleanLine(rawLine, commentAtFirst);
    if (line.empty())
        return;
    if (sections)
    {
        const size_t open = line.find(Char('['));
        const size_t close = line.rfind(Char(']'));
        // The first "[" and the last "]" count, so [a[b]] names the section a[b], and [] names the
        // unnamed section.
        if (open != String::npos && close != String::npos && open < close)
        {
            model.currentTable = &model.sections.FindOrAdd(line.substr(open + 1, close - open - 1));
            return;
        }
    }
    // Keys before the first section line of a sectioned file belong to the unnamed section.
    if (!model.currentTable)
        model.currentTable = &model.sections.FindOrAdd(String());
    // The last "=" divides the line: a=b=c has the key a=b and the value c.
    const size_t equals = line.rfind(Char('='));
    if (equals == String::npos)
    {
        // A bare key gets one empty value, so it exists and counts one value.
        model.currentTable->FindOrAdd(line).push_back(String());
        return;
    }
    String rest = line.substr(equals + 1);
    // A key followed by "=" and nothing else is not entered at all, unlike a bare key.
    if (rest.empty())
        return;
    // Values are appended, so a key repeated in the same section collects the values of all its
    // lines.
    auto& values = model.currentTable->FindOrAdd(line.substr(0, equals));
    // Tokens at each ",": an empty one where two commas meet or the text starts with one,
    // nothing for a trailing comma.
    for (size_t start = 0; start < rest.size();)
    {
        // Without another comma the token runs to the end of the text. For 1,,2, the tokens are
        // "1", "" and "2"; start then equals the size and the loop ends.
        const size_t comma = std::min(rest.find(Char(','), start), rest.size());
        values.push_back(rest.substr(start, comma - start));
        start = comma + 1;
    }
}

template <class String>
void ParseText(IniModel<String>& model, const String& text, bool sections, bool commentAtFirst)
{
    model.Clear();
    if (!sections)
        model.currentTable = &model.noSection;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(typename String::value_type('\n'), start);
        // The last line may lack a line feed.
        if (end == String::npos)
            end = text.size();
        ParseLine(model, text.substr(start, end - start), sections, commentAtFirst);
        start = end + 1;
    }
    // With sections, none is selected after reading.
    if (sections)
        model.currentTable = nullptr;
}

void AppendKeyLine(std::string& out, const std::string& key, const std::vector<std::string>& values)
{
    out += key;
    // "=" whenever a value would be lost without it: a single empty value is the bare key.
    if (values.size() > 1 || (values.size() == 1 && !values[0].empty()))
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            out += i == 0 ? '=' : ',';
            // CleanLine drops blanks outside quotes, so a value with a blank must be quoted to
            // keep it: the values "a b" and "c" of key k are written as k="a b",c.
            const bool quote = values[i].find(' ') != std::string::npos;
            if (quote)
                out += '"';
            out += values[i];
            if (quote)
                out += '"';
        }
    }
    out += "\r\n";
}

void AppendKeys(std::string& out, const IniDocument::Model::KeyTable& keys)
{
    for (const auto& entry : keys)
        AppendKeyLine(out, entry.key, entry.value);
}
} // namespace

IniDocument::IniDocument(bool unicode, bool sections) : m_Unicode(unicode), m_Sections(sections)
{
    // Without sections there is nothing to select, so the single table is current from the start.
    if (!m_Sections)
    {
        m_Narrow.currentTable = &m_Narrow.noSection;
        m_Wide.currentTable = &m_Wide.noSection;
    }
}

IniDocument::IniDocument(std::string_view fileName, bool unicode, bool sections)
    : IniDocument(unicode, sections)
{
    Load(fileName, unicode, sections);
}

IniDocument::~IniDocument() = default;

bool IniDocument::Load(std::string_view fileName, bool unicode, bool sections)
{
    // Loading the same name again after a success neither reads the disk nor looks at the two
    // flags; after a failure the file is tried again.
    if (m_Loaded && fileName == m_FileName)
        return true;
    m_Unicode = unicode;
    m_Sections = sections;
    try
    {
        m_Loaded = unicode ? ReadUnicode(fileName) : ReadAnsi(fileName);
    }
    catch (const std::bad_alloc&)
    {
        // Memory may run out halfway through parsing, so both models are emptied rather than left
        // partly filled.
        m_Narrow.Clear();
        m_Wide.Clear();
        m_Loaded = false;
    }
    return m_Loaded;
}

bool IniDocument::ReadAnsi(std::string_view fileName)
{
    m_FileName = fileName;
    std::string bytes;
    // Parsing starts after the whole file has been read, so a read error leaves the model as it
    // was.
    if (!ReadFileBytes(fileName, bytes))
        return false;
    ParseText(m_Narrow, bytes, m_Sections, false);
    return true;
}

bool IniDocument::ReadUnicode(std::string_view fileName)
{
    m_FileName = fileName;
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes))
        return false;
    // The wide stream's default conversion: one character per byte.
    std::u16string text;
    text.reserve(bytes.size());
    // The step through unsigned char prevents sign extension: where char is signed, byte 0xE4
    // would otherwise become U+FFE4 instead of U+00E4.
    for (char c : bytes)
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    ParseText(m_Wide, text, m_Sections, true);
    return true;
}

// Builds the complete text in memory before the file is touched. Comments and the original spacing
// are not in the model, so a saved file no longer has them.
bool IniDocument::Save(std::string_view fileName)
{
    LogFiles& log = LOGFILES();
    if (m_Unicode)
    {
        log.m_File = u"game\\data\\IniDocument.cpp";
        log.m_Line = __LINE__;
        log.LogDebug(false, u"Unicode-Ini-Speicherung noch nicht unterstützt!");
        return false;
    }
    std::string text;
    if (m_Sections)
    {
        // The unnamed section (keys before the first section line) goes first, without a line
        // of its own, so that it reads back the same.
        if (const Model::KeyTable* unnamed = m_Narrow.sections.Find(std::string()))
            AppendKeys(text, *unnamed);
        for (const auto& section : m_Narrow.sections)
        {
            // Already written above; after another section's line, its keys would be read back as
            // part of that section.
            if (section.key.empty())
                continue;
            text += '[';
            text += section.key;
            text += "]\r\n";
            AppendKeys(text, section.value);
        }
    }
    else
        AppendKeys(text, m_Narrow.noSection);
    std::string reason;
    if (SaveFileSafely(fileName, text, {}, &reason) == SafeSaveResult::Saved)
        return true;
    LogFailedSave(fileName, reason, u"game\\data\\IniDocument.cpp", __LINE__);
    return false;
}

// An unknown name deselects the current section, so a following FindKey fails instead of searching
// the previous one. The selected value list is not changed here.
bool IniDocument::SelectSection(const std::string& name)
{
    if (!m_Sections)
        return false;
    m_Narrow.currentTable = m_Narrow.sections.Find(name);
    return m_Narrow.currentTable != nullptr;
}

bool IniDocument::SelectOrAddSection(const std::string& name)
{
    if (!m_Sections)
        return false;
    m_Narrow.currentTable = &m_Narrow.sections.FindOrAdd(name);
    return true;
}

// Selects the key's values for GetValue and SetValue. With sections, one must be selected first,
// since none is after loading. A key missing from the table clears the selection, and GetValue
// then returns empty text.
bool IniDocument::FindKey(const std::string& key)
{
    if (!m_Sections)
        m_Narrow.currentTable = &m_Narrow.noSection;
    if (!m_Narrow.currentTable)
        return false;
    m_Narrow.currentValues = m_Narrow.currentTable->Find(key);
    return m_Narrow.currentValues != nullptr;
}

bool IniDocument::FindOrAddKey(const std::string& key)
{
    if (!m_Sections)
        m_Narrow.currentTable = &m_Narrow.noSection;
    if (!m_Narrow.currentTable)
        return false;
    // A key added here has no values until SetValue is called.
    m_Narrow.currentValues = &m_Narrow.currentTable->FindOrAdd(key);
    return true;
}

// Writes directly to the table for documents without sections, leaving the selected key alone;
// repeated calls with one key build up its list.
void IniDocument::AddValue(const std::string& key, const std::string& value)
{
    m_Narrow.noSection.FindOrAdd(key).push_back(value);
}

// An empty result can mean no selected key, an index past the end or a value that is empty;
// CountValues helps to tell them apart.
const std::string& IniDocument::GetValue(size_t index) const
{
    if (!m_Narrow.currentValues || index >= m_Narrow.currentValues->size())
        return g_EmptyValue;
    return (*m_Narrow.currentValues)[index];
}

void IniDocument::SetValue(const std::string& value, size_t index)
{
    if (!m_Narrow.currentValues)
        return;
    // The list always ends at index afterwards, so several values must be set in ascending order.
    // With a, b, c stored, setting x at 0 leaves just x; setting it at 4 gives a, b, c, an empty
    // value and x.
    m_Narrow.currentValues->resize(index + 1);
    (*m_Narrow.currentValues)[index] = value;
}

// Also selects the key, so GetValue can follow directly.
size_t IniDocument::CountValues(const std::string& key)
{
    return FindKey(key) ? m_Narrow.currentValues->size() : 0;
}

// Starts a walk that NextKey continues. If the section is unknown, none stays selected and NextKey
// returns false as well.
bool IniDocument::BeginKeys(const std::string& section)
{
    if (m_Sections)
    {
        if (!SelectSection(section))
            return false;
    }
    else
        m_Narrow.currentTable = &m_Narrow.noSection;
    m_Narrow.keyCursor = 0;
    return true;
}

// Goes through the keys in table order and selects each one's values for GetValue. The cursor is a
// position in whichever table is current, so selecting another section during the walk continues
// at that position in the other table.
bool IniDocument::NextKey(std::string& key)
{
    Model::KeyTable* table = m_Narrow.currentTable;
    if (!table || m_Narrow.keyCursor >= table->Size())
        return false;
    auto& entry = table->At(m_Narrow.keyCursor++);
    key = entry.key;
    m_Narrow.currentValues = &entry.value;
    return true;
}
