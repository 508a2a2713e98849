// The text of one profile file held in memory: sections, keys and values, and every other
// line exactly as it stood, so that a rewrite changes only what was asked.
//
// Section and key names match without regard to ASCII case; the first matching section
// and, within it, the first matching key win. Blanks around names and values are not
// part of them. Lines starting with ";" are comments; lines that are neither a section, a
// key nor a comment are kept and ignored. A section header is a line that starts with "["
// and ends with "]".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIniFile {
public:
    CIniFile() = default;
    // Any bytes parse: CRLF or LF line ends, a UTF-8 byte-order mark, NUL bytes, no final
    // newline.
    explicit CIniFile(std::string_view bytes);

    // The file's bytes, unchanged lines as they were read; new lines take the line end of
    // the first line that has one.
    std::string Serialize() const;

    std::optional<std::string> FindValue(std::string_view section, std::string_view key) const;
    // Key names of the first matching section in file order; empty names are left out,
    // since a NUL-separated list cannot carry them.
    std::vector<std::string> KeyNames(std::string_view section) const;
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

private:
    enum class Kind { Blank, Comment, Section, Key, Other };
    struct Line {
        std::string text;   // without its line end
        std::string ending; // "\n", "\r\n" or "" for a last line without one
        Kind kind = Kind::Other;
        std::string name;  // section or key name, trimmed
        std::string value; // key value, trimmed
    };

    static Line ParseLine(std::string text, std::string ending);
    // Index of the first header of the section, or npos.
    size_t FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at index header.
    size_t SectionEnd(size_t header) const;
    void InsertLine(size_t index, std::string text);

    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
    std::string m_newline = "\n";
};
