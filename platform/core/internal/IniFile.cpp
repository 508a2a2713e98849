#include "platform/core/internal/IniFile.h"

#include <cstddef>
#include <utility>

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(kBlanks);
    return text.substr(begin, end - begin + 1);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

CIniFile::CIniFile(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        m_byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    bool styleKnown = false;
    while (!bytes.empty()) {
        size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            m_lines.push_back(ParseLine(std::string(bytes), ""));
            break;
        }
        std::string_view text = bytes.substr(0, newline);
        std::string ending = "\n";
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            ending = "\r\n";
        }
        if (!styleKnown) {
            m_newline = ending;
            styleKnown = true;
        }
        m_lines.push_back(ParseLine(std::string(text), ending));
        bytes.remove_prefix(newline + 1);
    }
}

CIniFile::Line CIniFile::ParseLine(std::string text, std::string ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    // What follows a NUL byte cannot be handed out as a C string, so it is not part of
    // the line's meaning (the bytes themselves are kept).
    std::string_view view(line.text);
    view = Trim(view.substr(0, view.find('\0')));
    if (view.empty()) {
        line.kind = Kind::Blank;
    } else if (view.front() == ';') {
        line.kind = Kind::Comment;
    } else if (view.front() == '[' && view.back() == ']') {
        line.kind = Kind::Section;
        line.name = Trim(view.substr(1, view.size() - 2));
    } else if (size_t equals = view.find('='); equals != std::string_view::npos) {
        line.kind = Kind::Key;
        line.name = Trim(view.substr(0, equals));
        line.value = Trim(view.substr(equals + 1));
    }
    return line;
}

std::string CIniFile::Serialize() const {
    size_t total = m_byteOrderMark ? kByteOrderMark.size() : 0;
    for (const Line& line : m_lines)
        total += line.text.size() + line.ending.size();
    std::string bytes;
    bytes.reserve(total);
    if (m_byteOrderMark)
        bytes += kByteOrderMark;
    for (const Line& line : m_lines) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

size_t CIniFile::FindSection(std::string_view section) const {
    section = Trim(section);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && EqualNoCase(m_lines[i].name, section))
            return i;
    }
    return std::string::npos;
}

size_t CIniFile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

std::optional<std::string> CIniFile::FindValue(std::string_view section,
                                               std::string_view key) const {
    size_t header = FindSection(section);
    if (header == std::string::npos)
        return std::nullopt;
    key = Trim(key);
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Key && EqualNoCase(m_lines[i].name, key))
            return m_lines[i].value;
    }
    return std::nullopt;
}

std::vector<std::string> CIniFile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    size_t header = FindSection(section);
    if (header == std::string::npos)
        return names;
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Key && !m_lines[i].name.empty())
            names.push_back(m_lines[i].name);
    }
    return names;
}

std::vector<std::string> CIniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section && !line.name.empty())
            names.push_back(line.name);
    }
    return names;
}

void CIniFile::InsertLine(size_t index, std::string text) {
    // A last line without a line end gets one when something follows it.
    if (index > 0 && m_lines[index - 1].ending.empty())
        m_lines[index - 1].ending = m_newline;
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(index), ParseLine(std::move(text), m_newline));
}

bool CIniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        return false;
    // Refuse what would read back as something else, rather than corrupt the file.
    std::string headerText = "[" + std::string(section) + "]";
    Line header = ParseLine(headerText, "");
    if (header.kind != Kind::Section || header.name != Trim(section))
        return false;
    std::string keyText = std::string(Trim(key)) + "=" + std::string(value);
    Line keyLine = ParseLine(keyText, "");
    if (keyLine.kind != Kind::Key || keyLine.name != Trim(key) || keyLine.value != Trim(value))
        return false;

    size_t headerIndex = FindSection(section);
    if (headerIndex == std::string::npos) {
        if (!m_lines.empty() && m_lines.back().kind != Kind::Blank)
            InsertLine(m_lines.size(), "");
        InsertLine(m_lines.size(), std::move(headerText));
        InsertLine(m_lines.size(), std::move(keyText));
        return true;
    }
    size_t end = SectionEnd(headerIndex);
    size_t insertAt = headerIndex + 1;
    for (size_t i = headerIndex + 1; i < end; ++i) {
        Line& line = m_lines[i];
        if (line.kind != Kind::Key)
            continue;
        if (EqualNoCase(line.name, keyLine.name)) {
            // Keep the key as the file spells it.
            line = ParseLine(line.name + "=" + std::string(value), line.ending);
            return true;
        }
        insertAt = i + 1;
    }
    InsertLine(insertAt, std::move(keyText));
    return true;
}

void CIniFile::DeleteKey(std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    bool inSection = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section)
            inSection = EqualNoCase(line.name, section);
        else if (inSection && line.kind == Kind::Key && EqualNoCase(line.name, key))
            continue;
        if (kept != i)
            m_lines[kept] = std::move(m_lines[i]);
        ++kept;
    }
    m_lines.resize(kept);
}

void CIniFile::DeleteSection(std::string_view section) {
    section = Trim(section);
    bool inSection = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section)
            inSection = EqualNoCase(m_lines[i].name, section);
        if (inSection)
            continue;
        if (kept != i)
            m_lines[kept] = std::move(m_lines[i]);
        ++kept;
    }
    m_lines.resize(kept);
}
