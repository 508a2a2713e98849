#include "settings/Profile.h"

#include "platform/core/PrivateProfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

// Low priorities put both before the application's globals in every translation unit;
// destruction runs in the reverse order.
CProfile g_systemProfile __attribute__((init_priority(101))) ("");
CProfile g_appProfile __attribute__((init_priority(102))) ("quorvel.ini");

namespace {

// The profile functions count in int; stop doubling before the count could overflow.
constexpr int kLargestBuffer = INT_MAX / 2;

} // namespace

CProfile::CProfile(std::string fileName) : m_profileFile(std::move(fileName)) {}

// A batch never ended is dropped: nothing of it was written.
CProfile::~CProfile() = default;

std::string CProfile::GetString(const char* section, const char* key,
                                const char* defaultValue) const {
    if (!key)
        return defaultValue ? defaultValue : "";
    std::string buffer(128, '\0');
    for (;;) {
        int size = int(buffer.size());
        int length = m_profileFile.empty()
                         ? GetProfileString(section, key, defaultValue, buffer.data(), size)
                         : GetPrivateProfileString(section, key, defaultValue, buffer.data(), size,
                                                   m_profileFile.c_str());
        if (length < size - 2 || size >= kLargestBuffer) {
            buffer.resize(size_t(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool CProfile::HasKey(const char* section, const char* key) const {
    // No stored value holds a line break, so this default comes back for an absent key
    // only.
    constexpr const char* ABSENT = "\n";
    return key && GetString(section, key, ABSENT) != ABSENT;
}

int16_t CProfile::GetInt(const char* section, const char* key, int16_t defaultValue) const {
    if (m_profileFile.empty())
        return GetProfileInt(section, key, defaultValue);
    return GetPrivateProfileInt(section, key, defaultValue, m_profileFile.c_str());
}

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return i == a.size() && !b[i];
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 99;
}

// The whole text as an integer constant (decimal, 0x hexadecimal or 0 octal, after
// optional white space and a sign), kept to its low 16 bits; nothing may follow.
bool ParseWholeNumber(const std::string& text, uint16_t& number) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && LowerAscii(text[i + 1]) == 'x') {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }
    size_t digits = 0;
    uint16_t value = 0;
    for (; i < text.size() && unsigned(DigitValue(text[i])) < base; ++i, ++digits)
        value = uint16_t(value * base + unsigned(DigitValue(text[i])));
    if (digits == 0 || i != text.size())
        return false;
    number = negative ? uint16_t(0u - value) : value;
    return true;
}

} // namespace

BOOL CProfile::GetBool(const char* section, const char* key, BOOL defaultValue) const {
    std::string value = GetString(section, key, "");
    uint16_t number = 0;
    if (!value.empty() && ParseWholeNumber(value, number))
        return number != 0 ? 1 : 0;
    if (EqualNoCase(value, "true") || EqualNoCase(value, "yes"))
        return 1;
    if (EqualNoCase(value, "false") || EqualNoCase(value, "no"))
        return 0;
    return defaultValue;
}

std::unique_ptr<std::vector<std::string>> CProfile::GetKeys(const char* section) const {
    auto keys = std::make_unique<std::vector<std::string>>();
    std::string buffer(512, '\0');
    int length = 0;
    for (;;) {
        int size = int(buffer.size());
        length = m_profileFile.empty()
                     ? GetProfileString(section, nullptr, "", buffer.data(), size)
                     : GetPrivateProfileString(section, nullptr, "", buffer.data(), size,
                                               m_profileFile.c_str());
        if (length < size - 2 || size >= kLargestBuffer)
            break;
        buffer.resize(buffer.size() * 2);
    }
    // Names follow one another, each NUL-terminated, up to the first empty one.
    for (size_t at = 0; at < size_t(length) && buffer[at] != '\0';) {
        size_t end = buffer.find('\0', at);
        keys->push_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    return keys;
}

BOOL CProfile::WriteString(const char* section, const char* key, const char* value) const {
    if (m_batch) {
        m_batch->Write(section, key, value);
        return TRUE;
    }
    if (m_profileFile.empty())
        return Written(WriteProfileString(section, key, value));
    return Written(WritePrivateProfileString(section, key, value, m_profileFile.c_str()));
}

BOOL CProfile::WriteInt(const char* section, const char* key, int16_t value,
                        const char* format) const {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return WriteString(section, key, text);
}

BOOL CProfile::DeleteKey(const char* section, const char* key) const {
    return WriteString(section, key, nullptr);
}

// The profile functions leave errno saying why a write failed; it is kept here before
// anything else can change it.
BOOL CProfile::Written(BOOL written) const {
    m_writeError = written ? 0 : (errno != 0 ? errno : EIO);
    return written;
}

std::string CProfile::Path() const {
    return ProfilePath(m_profileFile.empty() ? "win.ini" : m_profileFile.c_str());
}

void CProfile::ReadAhead() const {
    if (!m_profileFile.empty())
        ReadPrivateProfileAhead(m_profileFile.c_str());
}

void CProfile::BeginBatch() const {
    if (!m_batch)
        m_batch = std::make_unique<CProfileWriteBatch>(m_profileFile.c_str());
}

BOOL CProfile::EndBatch() const {
    if (!m_batch)
        return TRUE;
    std::unique_ptr<CProfileWriteBatch> batch = std::move(m_batch);
    return Written(batch->Commit());
}
