// Texts between the program (bytes, UTF-8 where they are well-formed) and the toolkit
// (QString), carried exactly both ways.
//
// Well-formed UTF-8 is shown as its characters. Any other text (a file name in another
// encoding, say) is shown as its ANSI characters, as names are everywhere, and each byte
// beyond ASCII becomes its ANSI character followed by an invisible variation selector
// that records the byte (U+E0100 + byte - 0x80), so that ToUtf8 gives back the very
// bytes. Text that holds those variation selectors itself is taken as bytes too, so that
// nothing can pass for a kept byte.
#pragma once

#include <QString>

#include <string>

std::string ToUtf8(const QString& text);
QString FromUtf8(const char* text);
// Copies text into buffer, cut to at most size - 1 bytes on a character boundary and
// ended with a NUL; the bytes copied.
int CopyText(const std::string& text, char* buffer, int size);
