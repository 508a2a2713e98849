// How the PostScript writer puts bytes into its document: printable ASCII in lines the
// conventions allow, as few of them as level 2 reads back.
#pragma once

#include <string>
#include <string_view>

namespace ps {

// The codes as a string: the shorter of a literal string, "(...)" with the shortest
// escapes, and a hexadecimal one, "<...>".
void AppendString(std::string& out, std::string_view codes);

// The program (PostScript text) compressed, as a program that runs it: LZW, then ASCII85,
// read back by the interpreter's own filters.
void AppendCompressed(std::string& out, std::string_view program);

} // namespace ps
