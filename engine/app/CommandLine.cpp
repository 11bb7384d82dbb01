/*
 * Splits the text once in the constructor, then answers lookups that mark the tokens they take in
 * m_used, which runs parallel to m_tokens. A lookup returns the slot it matched, and 0 can mean
 * failure because slot 0 holds the whole text. Bounds are set before the Integer or Float call
 * they apply to, and that call clears them whether it succeeds or not. A success leaves an older
 * m_error text in place.
 */
#include "engine/app/CommandLine.h"

#include <cstdio>
#include <cstdlib>

CommandLine::CommandLine(std::string_view text)
{
    std::string copy(text);
    // Line ends become blanks before the copy is stored, so slot 0 also holds the one-line form.
    for (char& c : copy)
        if (c == '\r' || c == '\n')
            c = ' ';
    m_tokens.push_back(copy);
    size_t at = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (at < copy.size() && isBlank(copy[at]))
        ++at;
    while (at < copy.size())
    {
        std::string token;
        if (copy[at] == '"')
        {
            ++at;
            while (at < copy.size() && copy[at] != '"')
                token.push_back(copy[at++]);
        }
        else
        {
            while (at < copy.size() && !isBlank(copy[at]))
                token.push_back(copy[at++]);
        }
        // At the end of the text this moves one past size(), which the < tests tolerate. The text
        // -w 640 "a b" gives slots 1 to 3 as -w, 640 and a b.
        ++at; // the character that ended the token
        while (at < copy.size() && isBlank(copy[at]))
            ++at;
        m_tokens.push_back(token);
    }
    m_used.assign(m_tokens.size(), 0);
}

const std::string& CommandLine::GetArgument(uint32_t index) const
{
    static const std::string empty;
    return index < m_tokens.size() ? m_tokens[index] : empty;
}

uint32_t CommandLine::FindOption(std::string_view name)
{
    // The whole name must match, case included: full finds -full but not -fullscreen. Of repeated
    // options the first unused one is returned.
    for (uint32_t i = 1; i < m_tokens.size(); ++i)
    {
        const std::string& token = m_tokens[i];
        if (!m_used[i] && !token.empty() && token[0] == '-' && std::string_view(token).substr(1) == name)
            return i;
    }
    m_error = "option not found";
    return 0;
}

uint32_t CommandLine::Boolean(std::string_view name)
{
    const uint32_t i = FindOption(name);
    if (i)
        m_used[i] = 1;
    return i;
}

uint32_t CommandLine::String(std::string_view name, std::string& value)
{
    const uint32_t i = FindOption(name);
    if (!i)
        return 0;
    // An empty quoted argument is accepted; one that begins with a dash counts as the next option.
    if (i + 1 >= m_tokens.size() || m_used[i + 1] || (!m_tokens[i + 1].empty() && m_tokens[i + 1][0] == '-'))
    {
        m_error = "option requires an argument";
        return 0;
    }
    value = m_tokens[i + 1];
    m_used[i] = m_used[i + 1] = 1;
    return i;
}

bool CommandLine::NumericArgumentAt(uint32_t index) const
{
    if (index >= m_tokens.size() || m_used[index])
        return false;
    const std::string& token = m_tokens[index];
    // A dash must be followed by a digit: -5 passes, -x and -.5 do not. Text such as abc passes
    // here and is left for sscanf to reject.
    if (token.empty() || token[0] != '-')
        return true;
    return token.size() > 1 && token[1] >= '0' && token[1] <= '9';
}

bool CommandLine::InRange(double value)
{
    // With SetMin(1) and SetMaxExclusive(10), 1 passes and 10 fails.
    const bool ok = !((m_useMin && value < m_min) || (m_useMax && value > m_max) ||
                      (m_useMinEx && value <= m_minEx) || (m_useMaxEx && value >= m_maxEx));
    ClearRanges();
    if (!ok)
        m_error = "argument out of range";
    return ok;
}

template <class T>
uint32_t CommandLine::Number(std::string_view name, const char* format, T& value)
{
    const uint32_t i = FindOption(name);
    if (!i || !NumericArgumentAt(i + 1))
    {
        if (i)
            m_error = "option requires an argument";
        ClearRanges();
        return 0;
    }
    T parsed = 0;
    if (std::sscanf(m_tokens[i + 1].c_str(), format, &parsed) != 1 || !InRange(parsed))
    {
        ClearRanges();
        if (m_error != "argument out of range")
            m_error = "option requires an argument";
        return 0;
    }
    // Reached after both parse and range check succeed, so a failed call leaves value and the used
    // marks as they were.
    value = parsed;
    m_used[i] = m_used[i + 1] = 1;
    return i;
}

uint32_t CommandLine::Integer(std::string_view name, int32_t& value)
{
    return Number(name, "%d", value);
}

uint32_t CommandLine::Float(std::string_view name, float& value)
{
    return Number(name, "%f", value);
}

uint32_t CommandLine::Filename(std::string& value)
{
    for (uint32_t i = 1; i < m_tokens.size(); ++i)
        if (!m_used[i] && (m_tokens[i].empty() || m_tokens[i][0] != '-'))
        {
            value = m_tokens[i];
            m_used[i] = 1;
            return i;
        }
    m_error = "filename not found";
    return 0;
}
