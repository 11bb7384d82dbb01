#pragma once
// The one text form of every value type, and the conversions between wide text (GUI, language
// tables, editor), narrow text (object files, XML values) and values. Free functions without
// state; each builds its own stream, so they are meant for loading, saving and editing.
//
// Text forms: integers in decimal (a char as a signed number, never as a character), bool as
// "1"/"0", float and double as "%g" (six significant digits), enumerations as their signed
// code, colours and points as their float components joined by "," (no blanks), a path-finding
// position as x, y and cell joined by ",". Always the C locale.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// Widens Windows-1252 text (the system's ANSI code page); one character per byte.
std::u16string NarrowToWide(std::string_view text);
// One byte per character: the low 8 bits of each (characters above 255 lose their high bits).
std::string WideToNarrow(std::u16string_view text);

// Takes the text before the first separator out of source into token, dropping one further
// character (the separator's first) with it; a source without the separator becomes the token
// whole. False, with both left alone, when source is empty.
bool SplitFirstToken(std::u16string& source, std::u16string& token, std::u16string_view separator);

// The parts of a narrow path around its last backslash (a forward slash is an ordinary
// character): the folder part (empty without a backslash) and the file-name part (the whole
// text without a backslash).
std::string FolderOfPath(std::string_view path);
std::string FileNameOfPath(std::string_view path);

namespace conversion
{
// Composite value types are recognised by their members, so that this header needs none of
// the engine's, the path finder's or the AI's headers.
template <class T>
concept ColorAValue = requires(const T& v) { v.r; v.g; v.b; v.a; };
template <class T>
concept ColorValue = requires(const T& v) { v.r; v.g; v.b; } && !ColorAValue<T>;
template <class T>
concept PositionValue = requires(const T& v) { v.x; v.y; v.cell; };
template <class T>
concept PointValue = requires(const T& v) { v.x; v.y; v.z; } && !PositionValue<T>;

std::string FormatSigned(int64_t value);
std::string FormatUnsigned(uint64_t value);
std::string FormatDouble(double value);
std::u16string AsciiToWide(std::string_view text);

// Reads values one after another from a wide text as a wide string stream with default flags
// does (leading white space skipped, decimal, reading stops at the first character that does
// not fit). Each Read returns false, leaving its variable alone, once reading has failed.
class ValueReader
{
public:
    explicit ValueReader(std::u16string_view text);
    ~ValueReader();
    ValueReader(const ValueReader&) = delete;
    ValueReader& operator=(const ValueReader&) = delete;

    bool Read(int32_t& value);
    bool Read(uint32_t& value);
    bool Read(int64_t& value);
    bool Read(uint64_t& value);
    bool Read(float& value);
    bool Read(double& value);
    bool Read(bool& value); // the number 0 or 1
    // One character of any kind after optional white space.
    bool SkipSeparator();

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// A scalar read with its reading type and cut to its width without a range check:
// 32-bit signed for the signed types up to 32 bits and the enumerations, 32-bit unsigned for
// the unsigned ones, the type itself for the 64-bit integers, floats and bool.
template <class T>
bool ReadScalar(ValueReader& reader, T& value)
{
    if constexpr (std::is_same_v<T, bool> || std::is_floating_point_v<T> ||
                  std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        return reader.Read(value);
    else if constexpr (std::is_enum_v<T>)
    {
        int32_t v;
        if (!reader.Read(v))
            return false;
        value = static_cast<T>(v);
        return true;
    }
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
    {
        int32_t v;
        if (!reader.Read(v))
            return false;
        value = static_cast<T>(v);
        return true;
    }
    else
    {
        static_assert(std::is_integral_v<T>, "no text form for this type");
        uint32_t v;
        if (!reader.Read(v))
            return false;
        value = static_cast<T>(v);
        return true;
    }
}

template <class T>
std::string ScalarToNarrow(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_same_v<T, char>)
        return FormatSigned(static_cast<signed char>(value));
    else if constexpr (std::is_enum_v<T>)
        return FormatSigned(static_cast<int64_t>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return FormatDouble(static_cast<double>(value));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return FormatSigned(value);
    else
    {
        static_assert(std::is_integral_v<T>, "no text form for this type");
        return FormatUnsigned(value);
    }
}
} // namespace conversion

// The text form of a value as narrow text; a narrow string is itself, a wide string narrowed
// with WideToNarrow.
template <class T>
std::string ValueToNarrow(const T& value)
{
    using namespace conversion;
    if constexpr (std::is_same_v<T, std::string>)
        return value;
    else if constexpr (std::is_same_v<T, std::u16string>)
        return WideToNarrow(value);
    else if constexpr (ColorAValue<T>)
        return ScalarToNarrow(value.r) + "," + ScalarToNarrow(value.g) + "," +
               ScalarToNarrow(value.b) + "," + ScalarToNarrow(value.a);
    else if constexpr (ColorValue<T>)
        return ScalarToNarrow(value.r) + "," + ScalarToNarrow(value.g) + "," +
               ScalarToNarrow(value.b);
    else if constexpr (PositionValue<T>)
        return ScalarToNarrow(value.x) + "," + ScalarToNarrow(value.y) + "," +
               ScalarToNarrow(value.cell);
    else if constexpr (PointValue<T>)
        return ScalarToNarrow(value.x) + "," + ScalarToNarrow(value.y) + "," +
               ScalarToNarrow(value.z);
    else
        return ScalarToNarrow(value);
}

// The text form of a value as wide text; a narrow string is widened with NarrowToWide, a wide
// string is itself.
template <class T>
std::u16string ValueToWide(const T& value)
{
    if constexpr (std::is_same_v<T, std::u16string>)
        return value;
    else if constexpr (std::is_same_v<T, std::string>)
        return NarrowToWide(value);
    else
        return conversion::AsciiToWide(ValueToNarrow(value));
}

// A value read from the start of a wide text; what follows the value is ignored and nothing is
// reported. A composite reads component, separator, component, separator, component, the
// separator being any one character; components that are not read keep their start value:
// 0 for colour and point components and for x and y of a position, -1 for its cell.
// A scalar that cannot be read at all is 0 (false).
template <class T>
T WideToValue(std::u16string_view text)
{
    using namespace conversion;
    if constexpr (std::is_same_v<T, std::string>)
        return WideToNarrow(text);
    else if constexpr (std::is_same_v<T, std::u16string>)
        return std::u16string(text);
    else if constexpr (ColorAValue<T> || ColorValue<T> || PositionValue<T> || PointValue<T>)
    {
        T value{};
        ValueReader reader(text);
        if constexpr (ColorAValue<T>)
        {
            value.r = 0;
            value.g = 0;
            value.b = 0;
            value.a = 0;
            (void)(ReadScalar(reader, value.r) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.g) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.b) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.a));
        }
        else if constexpr (ColorValue<T>)
        {
            value.r = 0;
            value.g = 0;
            value.b = 0;
            (void)(ReadScalar(reader, value.r) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.g) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.b));
        }
        else if constexpr (PositionValue<T>)
        {
            value.x = 0;
            value.y = 0;
            value.cell = -1;
            (void)(ReadScalar(reader, value.x) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.y) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.cell));
        }
        else
        {
            value.x = 0;
            value.y = 0;
            value.z = 0;
            (void)(ReadScalar(reader, value.x) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.y) && reader.SkipSeparator() &&
                   ReadScalar(reader, value.z));
        }
        return value;
    }
    else
    {
        T value{};
        ValueReader reader(text);
        ReadScalar(reader, value);
        return value;
    }
}

// A float, a 32-bit integer and a boolean ("0"/"1") read from the start of a narrow text as
// WideToValue reads them; 0 (false) when nothing can be read.
float NarrowToValue(std::string_view text);
int32_t NarrowToInt(std::string_view text);
bool NarrowToBool(std::string_view text);
