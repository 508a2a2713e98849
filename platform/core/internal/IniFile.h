// The text of one profile file held in memory: sections, keys and values, and every other
// line exactly as it stood, so that a rewrite changes only what was asked.
//
// Section and key names match without regard to ASCII case; the first matching section
// and, within it, the first matching key win. Blanks around names and values are not
// part of them. Lines starting with ";" are comments; lines that are neither a section, a
// key nor a comment are kept and ignored. A section header is a line that starts with "["
// and ends with "]".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text without the blanks around it (spaces, tabs, carriage returns, vertical tabs
// and form feeds), which are not part of names and values.
std::string_view TrimBlanks(std::string_view text);

class CIniFile {
public:
    CIniFile() = default;
    // Any bytes parse: CRLF or LF line ends, a UTF-8 byte-order mark, NUL bytes, no final
    // newline. The bytes are kept as they are, and the lines refer into them, so a large
    // profile costs little more than its size. Profiles of 4 GiB or more are not read.
    explicit CIniFile(std::string bytes);

    // The file's bytes, unchanged lines as they were read; new lines take the line end of
    // the first line that has one.
    std::string Serialize() const;

    std::optional<std::string> FindValue(std::string_view section, std::string_view key) const;
    // Key names of the first matching section in file order; empty names are left out,
    // since a NUL-separated list cannot carry them.
    std::vector<std::string> KeyNames(std::string_view section) const;
    // The same names, each followed by a NUL.
    std::string KeyNameList(std::string_view section) const;
    std::vector<std::string> SectionNames() const;

    // Replaces the key's value in place, or appends the key at the end of its section,
    // creating the section at the end of the file. Returns false, changing nothing, when
    // the names or the value would not read back as given (a line break, an "=" in a key,
    // a key line that would read as a comment or a section header).
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every matching key line of every matching section.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes every matching section: its header and all lines up to the next section.
    void DeleteSection(std::string_view section);

    // Sections are found through an index made when the bytes are parsed; a change that
    // moves lines sets it aside (a search from the top serves until then) and this makes
    // it anew, for a profile that will be read many times after its changes.
    void Reindex();

private:
    enum class Kind : uint8_t { Blank, Comment, Section, Key, Other };
    enum class Ending : uint8_t { None, Lf, CrLf };
    // A line is where its text starts in m_text; it runs to the next line feed, or to the
    // end of the bytes read (or of m_text, for a line added later). Its kind, name and
    // value are read from the text when asked for, which keeps a line at four bytes.
    using Line = uint32_t;
    struct Meaning {
        Kind kind = Kind::Other;
        std::string_view name;  // section or key name, trimmed
        std::string_view value; // key value, trimmed
    };

    static Meaning ParseText(std::string_view text);
    // The line's text without its line end, and that end.
    std::string_view Text(Line line, Ending* ending = nullptr) const;
    Meaning MeaningOf(Line line) const { return ParseText(Text(line)); }
    Kind KindOf(Line line) const { return MeaningOf(line).kind; }
    bool IsSection(Line line) const;
    // The hash of a section name, letter case ignored.
    static uint64_t NameHash(std::string_view name);
    // A line of the given text, stored at the end of m_text.
    Line MakeLine(std::string_view text, Ending ending);
    // Calls visit with each key name of KeyNames, in order.
    template <typename Visit> void VisitKeyNames(std::string_view section, Visit visit) const;
    // Index of the first header of the section, or npos.
    size_t FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at index header.
    size_t SectionEnd(size_t header) const;
    void InsertLine(size_t index, std::string_view text);

    std::string m_text;    // the bytes read, then the text of every line changed or added
    size_t m_readSize = 0; // where the bytes read end in m_text
    static constexpr Line kNoLine = UINT32_MAX;
    Line m_unterminated = kNoLine; // an added line shown without the line end it is stored with
    std::vector<Line> m_lines;
    // Each section header as (NameHash, line index), sorted: an index of a few bytes a
    // section, the name itself read from the line.
    std::vector<std::pair<uint64_t, uint32_t>> m_sections;
    bool m_indexed = true;
    bool m_byteOrderMark = false;
    Ending m_newline = Ending::Lf;
};
