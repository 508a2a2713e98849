// Texts between the program (UTF-8 bytes) and the toolkit (QString).
#pragma once

#include <QString>

#include <string>

std::string ToUtf8(const QString& text);
QString FromUtf8(const char* text);
// Copies text into buffer, cut to at most size - 1 bytes on a character boundary and
// ended with a NUL; the bytes copied.
int CopyText(const std::string& text, char* buffer, int size);
