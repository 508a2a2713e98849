// The ANSI character set (Windows-1252) in Unicode.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>

// The Unicode character of an ANSI byte. The five codes 1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) come back as the control characters of the same value, as the
// platform's own conversion does.
char16_t AnsiCharToUnicode(BYTE c);

// Writes the UTF-8 form of a character of the basic plane; returns its length (1 to 3).
int EncodeUtf8(char16_t c, char* out);

bool IsValidUtf8(const std::string& text);

// A name (a document or job title) as UTF-8 text on one line: taken as it is when it is
// UTF-8, else as ANSI text; control characters become spaces.
std::string NameAsPlainUtf8(const std::string& name);
