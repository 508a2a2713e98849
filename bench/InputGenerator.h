// Deterministic inputs for the benchmarks: source-like text with tabs and long lines, and
// binary data for the hexadecimal dump. The same size always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Writes bytes of text to path: indented with tabs, lines of a few to a few hundred
// characters (some longer than a printed line), blank lines between blocks. False when
// the file cannot be written.
bool WriteSourceText(const std::string& path, uint64_t bytes);

// Writes bytes of UTF-8 text as people write it today: the same kind of lines, with
// words in German, French, Greek, Russian and Japanese (wide characters) among the
// ASCII ones, a combining accent now and then, and a byte-order mark first. Never cut
// within a character.
bool WriteUtf8Text(const std::string& path, uint64_t bytes);

// Writes bytes of C header text: the same kind of lines among block comments over several
// lines, #include and #define lines and declarations, for the highlighted listings.
bool WriteCHeaders(const std::string& path, uint64_t bytes);

// Writes bytes of evenly spread byte values, control bytes and all.
bool WriteBinary(const std::string& path, uint64_t bytes);

} // namespace bench
