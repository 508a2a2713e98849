// Translation from the OEM character set (code page 437) to the ANSI character set
// (Windows-1252), byte for byte. Source and destination may be the same buffer.
#pragma once

#include <cstddef>

// Translates a NUL-terminated string, the NUL included.
void OemToAnsi(const char* source, char* dest);
// Translates exactly length bytes; NUL bytes are translated like any other.
void OemToAnsiBuff(const char* source, char* dest, size_t length);
