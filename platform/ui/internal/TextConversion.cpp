// Texts between the program (UTF-8 bytes) and the toolkit (QString).
#include "platform/ui/internal/TextConversion.h"
#include "platform/core/Unicode.h"

#include <algorithm>
#include <cstring>

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString FromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

int CopyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Cut on a character boundary, never inside a UTF-8 sequence.
    size_t length = Utf8PrefixLength(text, size_t(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return int(length);
}
