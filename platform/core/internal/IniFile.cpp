#include "platform/core/internal/IniFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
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

// Only a line whose first character after blanks is "[" can be a section header, and
// most lines are told by that alone.
inline bool MayBeSection(const char* line, const char* limit) {
    while (line < limit && IsBlank(*line))
        ++line;
    return line < limit && *line == '[';
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Calls found with each line feed in [begin, end), in order: sixteen bytes at a time where
// the processor compares that many at once, the rest one by one.
template <typename Found> void ForEachLineFeed(const char* begin, const char* end, Found found) {
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
        for (; mask != 0; mask &= mask - 1)
            found(at + __builtin_ctz(mask));
    }
#endif
    for (; at < end; ++at)
        if (*at == '\n')
            found(at);
}

std::string_view EndingText(uint8_t ending) {
    return ending == 2 ? std::string_view("\r\n") : ending == 1 ? std::string_view("\n") : "";
}

} // namespace

std::string_view TrimBlanks(std::string_view text) {
    return Trim(text);
}

CIniFile::CIniFile(std::string bytes) {
    if (bytes.size() >= UINT32_MAX)
        return;
    m_text = std::move(bytes);
    m_readSize = m_text.size();
    const char* const text = m_text.data();
    const char* at = text;
    const char* const end = text + m_text.size();
    if (std::string_view(m_text).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        m_byteOrderMark = true;
        at += kByteOrderMark.size();
    }
    // Room for a line in every eight bytes, which few profiles go beyond (and one that
    // does grows it): the room no line takes is never touched, and so takes no memory,
    // where counting the lines first would read the whole file twice.
    m_lines.reserve(size_t(end - at) / 8 + 1);
    size_t lineFeeds = 0;
    // Each line is where it starts, and the section headers go into the index.
    auto startLine = [&](const char* start) {
        const Line line = Line(start - text);
        m_lines.push_back(line);
        if (MayBeSection(start, end)) {
            if (Meaning meaning = MeaningOf(line); meaning.kind == Kind::Section)
                m_sections.emplace_back(NameHash(meaning.name), uint32_t(m_lines.size() - 1));
        }
    };
    if (at < end)
        startLine(at);
    ForEachLineFeed(at, end, [&](const char* lineFeed) {
        ++lineFeeds;
        if (lineFeed + 1 < end)
            startLine(lineFeed + 1);
    });
    // New lines end as the first line does, when it has an end.
    if (lineFeeds > 0)
        Text(m_lines.front(), &m_newline);
    // Sorted by hash, and by place among equal hashes, so the first header comes first.
    std::sort(m_sections.begin(), m_sections.end());
    m_sections.shrink_to_fit();
}

std::string_view CIniFile::Text(Line line, Ending* ending) const {
    const size_t limit = line < m_readSize ? m_readSize : m_text.size();
    std::string_view text = std::string_view(m_text).substr(line, limit - line);
    size_t newline = text.find('\n');
    Ending end = Ending::None;
    if (newline != std::string_view::npos) {
        text = text.substr(0, newline);
        end = Ending::Lf;
        if (line == m_unterminated) {
            if (m_newline == Ending::CrLf)
                text.remove_suffix(1);
            end = Ending::None;
        } else if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            end = Ending::CrLf;
        }
    }
    if (ending)
        *ending = end;
    return text;
}

CIniFile::Meaning CIniFile::ParseText(std::string_view text) {
    Meaning meaning;
    // What follows a NUL byte cannot be handed out as a C string, so it is not part of
    // the line's meaning (the bytes themselves are kept).
    std::string_view view = Trim(text.substr(0, text.find('\0')));
    if (view.empty()) {
        meaning.kind = Kind::Blank;
    } else if (view.front() == ';') {
        meaning.kind = Kind::Comment;
    } else if (view.front() == '[' && view.back() == ']') {
        meaning.kind = Kind::Section;
        meaning.name = Trim(view.substr(1, view.size() - 2));
    } else if (size_t equals = view.find('='); equals != std::string_view::npos) {
        meaning.kind = Kind::Key;
        meaning.name = Trim(view.substr(0, equals));
        meaning.value = Trim(view.substr(equals + 1));
    }
    return meaning;
}

uint64_t CIniFile::NameHash(std::string_view name) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (char c : name) {
        hash ^= uint8_t(LowerAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

CIniFile::Line CIniFile::MakeLine(std::string_view text, Ending ending) {
    const Line line = Line(m_text.size());
    m_text.append(text);
    // Whatever is added later must not run on from this line's text: a last line without
    // a line end is stored with one all the same, and known by its place.
    if (ending == Ending::None)
        m_unterminated = line;
    m_text.append(EndingText(uint8_t(ending == Ending::None ? m_newline : ending)));
    return line;
}

void CIniFile::Reindex() {
    m_sections.clear();
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (Meaning meaning = MeaningOf(m_lines[i]); meaning.kind == Kind::Section)
            m_sections.emplace_back(NameHash(meaning.name), uint32_t(i));
    std::sort(m_sections.begin(), m_sections.end());
    m_indexed = true;
}

std::string CIniFile::Serialize() const {
    size_t total = m_byteOrderMark ? kByteOrderMark.size() : 0;
    Ending ending = Ending::None;
    for (Line line : m_lines)
        total += Text(line, &ending).size() + EndingText(uint8_t(ending)).size();
    std::string bytes;
    bytes.reserve(total);
    if (m_byteOrderMark)
        bytes += kByteOrderMark;
    for (Line line : m_lines) {
        bytes += Text(line, &ending);
        bytes += EndingText(uint8_t(ending));
    }
    return bytes;
}

size_t CIniFile::FindSection(std::string_view section) const {
    section = Trim(section);
    if (m_indexed) {
        const uint64_t hash = NameHash(section);
        auto found = std::lower_bound(m_sections.begin(), m_sections.end(),
                                      std::make_pair(hash, uint32_t(0)));
        for (; found != m_sections.end() && found->first == hash; ++found)
            if (EqualNoCase(MeaningOf(m_lines[found->second]).name, section))
                return found->second;
        return std::string::npos;
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Meaning meaning = MeaningOf(m_lines[i]);
        if (meaning.kind == Kind::Section && EqualNoCase(meaning.name, section))
            return i;
    }
    return std::string::npos;
}

bool CIniFile::IsSection(Line line) const {
    const char* text = m_text.data();
    return MayBeSection(text + line, text + (line < m_readSize ? m_readSize : m_text.size())) &&
           KindOf(line) == Kind::Section;
}

size_t CIniFile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < m_lines.size() && !IsSection(m_lines[i]))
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
        Meaning meaning = MeaningOf(m_lines[i]);
        if (meaning.kind == Kind::Key && EqualNoCase(meaning.name, key))
            return std::string(meaning.value);
    }
    return std::nullopt;
}

template <typename Visit>
void CIniFile::VisitKeyNames(std::string_view section, Visit visit) const {
    size_t header = FindSection(section);
    if (header == std::string::npos)
        return;
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        Meaning meaning = MeaningOf(m_lines[i]);
        if (meaning.kind == Kind::Key && !meaning.name.empty())
            visit(meaning.name);
    }
}

std::vector<std::string> CIniFile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    VisitKeyNames(section, [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

std::string CIniFile::KeyNameList(std::string_view section) const {
    std::string list;
    VisitKeyNames(section, [&](std::string_view name) {
        list += name;
        list += '\0';
    });
    return list;
}

std::vector<std::string> CIniFile::SectionNames() const {
    std::vector<std::string> names;
    for (Line line : m_lines) {
        Meaning meaning = MeaningOf(line);
        if (meaning.kind == Kind::Section && !meaning.name.empty())
            names.emplace_back(meaning.name);
    }
    return names;
}

void CIniFile::InsertLine(size_t index, std::string_view text) {
    // A last line without a line end gets one when something follows it.
    if (index > 0) {
        Ending ending = Ending::None;
        std::string text(Text(m_lines[index - 1], &ending));
        if (ending == Ending::None && m_lines[index - 1] == m_unterminated)
            m_unterminated = kNoLine;
        else if (ending == Ending::None)
            m_lines[index - 1] = MakeLine(text, m_newline);
    }
    Line line = MakeLine(text, m_newline);
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(index), line);
    m_indexed = false;
}

bool CIniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        return false;
    if (m_text.size() + section.size() + key.size() + value.size() + 8 >= UINT32_MAX)
        return false;
    // Refuse what would read back as something else, rather than corrupt the file.
    // The header names the section as it is matched, without blanks around the name, as
    // a key line names its key.
    std::string headerText = "[" + std::string(Trim(section)) + "]";
    Meaning header = ParseText(headerText);
    if (header.kind != Kind::Section || header.name != Trim(section))
        return false;
    std::string keyText = std::string(Trim(key)) + "=" + std::string(value);
    Meaning keyLine = ParseText(keyText);
    if (keyLine.kind != Kind::Key || keyLine.name != Trim(key) || keyLine.value != Trim(value))
        return false;

    size_t headerIndex = FindSection(section);
    if (headerIndex == std::string::npos) {
        if (!m_lines.empty() && KindOf(m_lines.back()) != Kind::Blank)
            InsertLine(m_lines.size(), "");
        InsertLine(m_lines.size(), headerText);
        InsertLine(m_lines.size(), keyText);
        return true;
    }
    size_t end = SectionEnd(headerIndex);
    size_t insertAt = headerIndex + 1;
    for (size_t i = headerIndex + 1; i < end; ++i) {
        Line& line = m_lines[i];
        Ending ending = Ending::None;
        Meaning meaning = ParseText(Text(line, &ending));
        if (meaning.kind != Kind::Key)
            continue;
        if (EqualNoCase(meaning.name, keyLine.name)) {
            // Keep the key as the file spells it.
            std::string replaced = std::string(meaning.name) + "=" + std::string(value);
            line = MakeLine(replaced, ending);
            return true;
        }
        insertAt = i + 1;
    }
    InsertLine(insertAt, keyText);
    return true;
}

void CIniFile::DeleteKey(std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    bool inSection = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line line = m_lines[i];
        Meaning meaning = MeaningOf(line);
        if (meaning.kind == Kind::Section)
            inSection = EqualNoCase(meaning.name, section);
        else if (inSection && meaning.kind == Kind::Key && EqualNoCase(meaning.name, key))
            continue;
        m_lines[kept++] = line;
    }
    if (kept != m_lines.size())
        m_indexed = false;
    m_lines.resize(kept);
}

void CIniFile::DeleteSection(std::string_view section) {
    section = Trim(section);
    bool inSection = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line line = m_lines[i];
        if (Meaning meaning = MeaningOf(line); meaning.kind == Kind::Section)
            inSection = EqualNoCase(meaning.name, section);
        if (inSection)
            continue;
        m_lines[kept++] = line;
    }
    if (kept != m_lines.size())
        m_indexed = false;
    m_lines.resize(kept);
}
