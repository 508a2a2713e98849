// The profile functions and CProfile on an arbitrary quorvel.ini and win.ini: reads stay
// inside their buffers and NUL-terminated, a write the profile accepts reads back, and a
// refused one leaves the file as it was.
#include "platform/core/PrivateProfile.h"
#include "settings/Profile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kProfile[] = "quorvel.ini";
// Split in two because a hex escape takes every hex digit after it: joined, the "ab" of "absent"
// would become part of the escape.
const char kAbsent[] = "\x01"
                       "absent";

// The blanks at both ends go, those inside stay: " a b\t" has begin 1 and last 3, so three
// characters, "a b", are kept. Text of blanks alone gives an empty string.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\v\f";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Raw bytes, read past the profile functions, so that a refused write can be compared exactly. A
// file that cannot be opened reads as empty.
std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A name or value as the C functions see it: up to its first NUL.
std::string CString(FuzzedDataProvider& input, size_t longest) {
    std::string text = input.ConsumeRandomLengthString(longest);
    // Without a NUL, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

// With list set, section and key are both passed as null, which asks for the section names instead
// of one value.
void CheckBoundedRead(FuzzedDataProvider& input, const std::string& section, const std::string& key,
                      bool list) {
    int size = input.ConsumeIntegralInRange(1, 300);
    // Sixteen guard bytes follow the size the function is told. For size 10 the buffer holds 26:
    // the length may be at most 9, and bytes 10 to 25 must still be 0x7f.
    std::vector<char> buffer(size_t(size) + 16, '\x7f');
    int length =
        GetPrivateProfileString(list ? nullptr : section.c_str(), list ? nullptr : key.c_str(),
                                "default", buffer.data(), size, kProfile);
    FUZZ_CHECK(length >= 0 && length < size);
    FUZZ_CHECK(buffer[size_t(length)] == '\0');
    for (size_t i = size_t(size); i < buffer.size(); ++i)
        FUZZ_CHECK(buffer[i] == '\x7f');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzsupport::WorkFolder();
    const std::string path = folder + "/" + kProfile;
    FuzzedDataProvider input(data, size);
    // Both files are rewritten for each input, so no change made by the input before carries over.
    // WorkFolder has to come first, since it sets the directory in which kProfile is looked up.
    fuzzsupport::WriteFile(path, input.ConsumeRandomLengthString(1 << 14));
    fuzzsupport::WriteFile(folder + "/win.ini", input.ConsumeRandomLengthString(1 << 10));
    CProfile profile(kProfile);
    CProfile system("");

    // The operations share the files, so each one works on what the earlier ones left.
    for (int op = 0; op < 12 && input.remaining_bytes() > 0; ++op) {
        std::string section = CString(input, 24);
        std::string key = CString(input, 24);
        const char* s = section.c_str();
        const char* k = key.c_str();
        switch (input.ConsumeIntegralInRange(0, 7)) {
        case 0:
            CheckBoundedRead(input, section, key, false);
            break;
        case 1:
            CheckBoundedRead(input, section, key, true);
            break;
        case 2: {
            // CProfile grows its buffer until the whole value fits.
            std::string value = profile.GetString(s, k, kAbsent);
            std::vector<std::string> keys = *profile.GetKeys(s);
            for (const std::string& name : keys)
                FUZZ_CHECK(!name.empty());
            break;
        }
        case 3: {
            std::string value = CString(input, 64);
            std::string before = FileBytes(path);
            // Blanks around a value are not kept, so the comparison is with the trimmed one.
            if (WritePrivateProfileString(s, k, value.c_str(), kProfile))
                FUZZ_CHECK(profile.GetString(s, k, kAbsent) == Trim(value));
            else
                FUZZ_CHECK(FileBytes(path) == before);
            break;
        }
        case 4:
            profile.DeleteKey(s, k);
            FUZZ_CHECK(profile.GetString(s, k, kAbsent) == kAbsent);
            break;
        // A null key deletes the whole section, after which no key may be listed.
        case 5:
            profile.DeleteKey(s, nullptr);
            FUZZ_CHECK(profile.GetKeys(s)->empty());
            break;
        // The results are not compared, as arbitrary text has no expected number; the case only
        // exercises the parsing.
        case 6:
            profile.GetInt(s, k, input.ConsumeIntegral<int16_t>());
            profile.GetBool(s, k, input.ConsumeIntegral<int16_t>());
            break;
        default: {
            std::string value = CString(input, 64);
            // The bool is drawn first, so a write is tried only for some inputs; the device read
            // below runs either way.
            if (input.ConsumeBool() && WriteProfileString(s, k, value.c_str()))
                FUZZ_CHECK(system.GetString(s, k, kAbsent) == Trim(value));
            system.GetString("windows", "device", "");
            break;
        }
        }
    }
    return 0;
}
