/*
 * Converts between narrow text, wide text and values, and holds the non-template part behind the
 * header's templates. The narrow readers at the end widen their text and hand it to WideToValue,
 * which builds a ValueReader. That reader copies the text into a private stream, from which the
 * Read overloads and SkipSeparator take one item after another, so their order must follow the
 * text. Once one of them fails, the stream stays failed and the later ones fail too.
 */
#include "game/data/Conversions.h"

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <charconv>
#include <locale>
#include <sstream>

std::u16string NarrowToWide(std::string_view text)
{
    return platform::Cp1252ToUtf16(text);
}

// The cut is by code value, not by code page: U+00E4 becomes byte 0xE4, while the euro sign U+20AC
// becomes 0xAC.
std::string WideToNarrow(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char16_t c : text)
        result += static_cast<char>(c & 0xFF);
    return result;
}

// Called repeatedly, it walks a list: "a,b" gives "a", then "b", then false. A trailing separator
// yields no empty last token, because "a," leaves source empty after "a".
bool SplitFirstToken(std::u16string& source, std::u16string& token, std::u16string_view separator)
{
    if (source.empty())
        return false;
    const size_t at = source.find(separator);
    if (at == std::u16string::npos)
    {
        token = std::move(source);
        // A moved-from string has an unspecified value, so source is emptied explicitly; otherwise
        // a caller's loop might not end.
        source.clear();
        return true;
    }
    token.assign(source, 0, at);
    source.erase(0, std::min(at + 1, source.size()));
    return true;
}

std::string FolderOfPath(std::string_view path)
{
    const size_t at = path.rfind('\\');
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at));
}

std::string FileNameOfPath(std::string_view path)
{
    const size_t at = path.rfind('\\');
    return at == std::string_view::npos ? std::string(path) : std::string(path.substr(at + 1));
}

namespace conversion
{
std::string FormatSigned(int64_t value)
{
    return std::to_string(value);
}

std::string FormatUnsigned(uint64_t value)
{
    return std::to_string(value);
}

std::string FormatDouble(double value)
{
    // "%g": six significant digits, the shorter of fixed and exponent form, no locale.
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built from the end pointer. 0.5 gives
    // "0.5" and 1234567 gives "1.23457e+06".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// For ASCII text only: each char is converted directly, so a byte from 0x80 up would be
// sign-extended where char is signed.
std::u16string AsciiToWide(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

struct ValueReader::Impl
{
    std::istringstream stream;
};

ValueReader::ValueReader(std::u16string_view text) : m_Impl(std::make_unique<Impl>())
{
    // Only ASCII characters can belong to a number or count as white space; any other
    // character stops reading as a stray character would.
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '\x7f';
    // The classic locale keeps "." as the decimal point and allows no digit grouping, whatever the
    // global locale is.
    m_Impl->stream.imbue(std::locale::classic());
    m_Impl->stream.str(std::move(narrow));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ValueReader::~ValueReader() = default;

namespace
{
template <class T>
bool ReadFrom(std::istringstream& stream, T& value)
{
    // A failed extraction may still store 0 or a limit value, so it goes into a temporary first.
    // For example, "99999999999" read as int32_t returns false and leaves value untouched.
    T read{};
    if (!(stream >> read))
        return false;
    value = read;
    return true;
}
} // namespace

bool ValueReader::Read(int32_t& value) { return ReadFrom(m_Impl->stream, value); }
bool ValueReader::Read(uint32_t& value) { return ReadFrom(m_Impl->stream, value); }
bool ValueReader::Read(int64_t& value) { return ReadFrom(m_Impl->stream, value); }
bool ValueReader::Read(uint64_t& value) { return ReadFrom(m_Impl->stream, value); }
bool ValueReader::Read(float& value) { return ReadFrom(m_Impl->stream, value); }
bool ValueReader::Read(double& value) { return ReadFrom(m_Impl->stream, value); }
bool ValueReader::Read(bool& value) { return ReadFrom(m_Impl->stream, value); }

// The stream skips white space first, so a blank cannot itself be the separator: after the 1 of "1
// 2", this call takes the 2.
bool ValueReader::SkipSeparator()
{
    char c;
    return static_cast<bool>(m_Impl->stream >> c);
}
} // namespace conversion

float NarrowToValue(std::string_view text)
{
    return WideToValue<float>(NarrowToWide(text));
}

int32_t NarrowToInt(std::string_view text)
{
    return WideToValue<int32_t>(NarrowToWide(text));
}

// Without boolalpha, just the numbers 0 and 1 are accepted, so "1" is true, while "true" and "2"
// fail to read and give false.
bool NarrowToBool(std::string_view text)
{
    return WideToValue<bool>(NarrowToWide(text));
}
