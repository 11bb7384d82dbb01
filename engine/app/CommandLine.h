#pragma once
// The command line: blank-separated tokens (a token that begins with a double quote runs to
// the next double quote), looked up by option name ("-name"), each token used at most once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CommandLine
{
public:
    explicit CommandLine(std::string_view text);

    uint32_t GetArgumentCount() const { return static_cast<uint32_t>(m_tokens.size()); }
    // Slot 0 is the whole text; the tokens are slots 1 to n.
    const std::string& GetArgument(uint32_t index) const;

    uint32_t Boolean(std::string_view name);
    uint32_t String(std::string_view name, std::string& value);
    uint32_t Integer(std::string_view name, int32_t& value);
    uint32_t Float(std::string_view name, float& value);
    uint32_t Filename(std::string& value);

    void SetMin(float value) { m_min = value; m_useMin = true; }
    void SetMax(float value) { m_max = value; m_useMax = true; }
    void SetMinExclusive(float value) { m_minEx = value; m_useMinEx = true; }
    void SetMaxExclusive(float value) { m_maxEx = value; m_useMaxEx = true; }

    const std::string& GetErrorText() const { return m_error; }

private:
    uint32_t FindOption(std::string_view name);
    bool NumericArgumentAt(uint32_t index) const;
    bool InRange(double value);
    // The option's numeric argument read with the scanf format; the option's index, 0 when it
    // is missing, has no numeric argument or is out of range.
    template <class T> uint32_t Number(std::string_view name, const char* format, T& value);
    void ClearRanges() { m_useMin = m_useMax = m_useMinEx = m_useMaxEx = false; }

    std::vector<std::string> m_tokens; // [0] the whole text
    std::vector<uint8_t> m_used;
    std::string m_error;
    float m_min = 0.0f, m_max = 0.0f, m_minEx = 0.0f, m_maxEx = 0.0f;
    bool m_useMin = false, m_useMax = false, m_useMinEx = false, m_useMaxEx = false;
};
