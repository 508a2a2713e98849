// Texts between the program (UTF-8 bytes) and the toolkit (QString).
#include "platform/ui/internal/TextConversion.h"

#include "platform/core/Unicode.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char32_t kFirstByteMark = 0xE0100; // marks the byte 0x80
constexpr char32_t kLastByteMark = kFirstByteMark + 0x7F;

bool IsByteMark(char32_t c) {
    return c >= kFirstByteMark && c <= kLastByteMark;
}

// Well-formed UTF-8 that holds no byte mark of its own.
bool IsPlainUtf8(std::string_view text) {
    if (!IsValidUtf8(text))
        return false;
    // The marks are the only characters that start F3 A0 84..85 in UTF-8.
    for (size_t at = text.find('\xF3'); at != std::string_view::npos;
         at = text.find('\xF3', at + 1)) {
        if (at + 2 < text.size() && text[at + 1] == '\xA0' &&
            (text[at + 2] == '\x84' || text[at + 2] == '\x85'))
            return false;
    }
    return true;
}

// A string of the characters as they are. The toolkit's own conversions from UTF-8 and
// UTF-32 drop a byte-order mark at the start, which a file name may well hold.
QString FromCharacters(const char32_t* characters, size_t count) {
    std::u16string units;
    units.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char32_t c = characters[i];
        if (c < 0x10000) {
            units.push_back(char16_t(c));
            continue;
        }
        units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
        units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

} // namespace

std::string ToUtf8(const QString& text) {
    const QList<uint> characters = text.toUcs4();
    std::string bytes;
    bytes.reserve(size_t(characters.size()));
    char encoded[4];
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (i + 1 < characters.size() && IsByteMark(characters[i + 1])) {
            const auto byte = BYTE(0x80 + (characters[i + 1] - kFirstByteMark));
            if (AnsiCharToUnicode(byte) == c) {
                bytes.push_back(char(byte));
                ++i;
                continue;
            }
        }
        bytes.append(encoded, size_t(EncodeUtf8(c, encoded)));
    }
    return bytes;
}

QString FromUtf8(const char* text) {
    if (!text)
        return QString();
    const std::string_view bytes(text);
    // ASCII, by far the most common, is its own characters.
    if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return BYTE(byte) < 0x80; }))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    if (IsPlainUtf8(bytes)) {
        const std::wstring wide = Utf8ToWide(bytes);
        return FromCharacters(reinterpret_cast<const char32_t*>(wide.data()), wide.size());
    }
    std::u32string characters;
    characters.reserve(bytes.size());
    for (char byte : bytes) {
        const auto b = BYTE(byte);
        if (b < 0x80) {
            characters.push_back(b);
            continue;
        }
        characters.push_back(AnsiCharToUnicode(b));
        characters.push_back(kFirstByteMark + (b - 0x80));
    }
    return FromCharacters(characters.data(), characters.size());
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
