// Texts between the program (UTF-8 bytes) and the toolkit (QString).
#include "platform/ui/internal/TextConversion.h"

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
    size_t length = std::min(text.size(), size_t(size - 1));
    // Cut on a character boundary, never inside a UTF-8 sequence.
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return int(length);
}
