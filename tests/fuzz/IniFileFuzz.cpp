// The INI reader and writer on arbitrary bytes: a file reads back byte for byte, and every
// change it accepts reads back as asked, also after the file is parsed again.
#include "platform/core/internal/IniFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\v\f";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Every listed key of every listed section has a value.
void CheckListed(const CIniFile& ini) {
    for (const std::string& section : ini.SectionNames())
        for (const std::string& key : ini.KeyNames(section))
            FUZZ_CHECK(ini.FindValue(section, key).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::string bytes = input.ConsumeRandomLengthString(1 << 16);
    CIniFile ini(bytes);
    FUZZ_CHECK(ini.Serialize() == bytes);
    CheckListed(ini);

    for (int change = 0; change < 8 && input.remaining_bytes() > 0; ++change) {
        std::string section = input.ConsumeRandomLengthString(24);
        std::string key = input.ConsumeRandomLengthString(24);
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            std::string value = input.ConsumeRandomLengthString(48);
            std::string before = ini.Serialize();
            if (!ini.SetValue(section, key, value)) {
                FUZZ_CHECK(ini.Serialize() == before);
                break;
            }
            FUZZ_CHECK(ini.FindValue(section, key) == std::string(Trim(value)));
            CIniFile reread(ini.Serialize());
            FUZZ_CHECK(reread.FindValue(section, key) == std::string(Trim(value)));
            break;
        }
        case 1:
            ini.DeleteKey(section, key);
            FUZZ_CHECK(!ini.FindValue(section, key));
            FUZZ_CHECK(!CIniFile(ini.Serialize()).FindValue(section, key));
            break;
        default:
            ini.DeleteSection(section);
            FUZZ_CHECK(ini.KeyNames(section).empty());
            FUZZ_CHECK(CIniFile(ini.Serialize()).KeyNames(section).empty());
            break;
        }
        // What was written parses to the same file again.
        FUZZ_CHECK(CIniFile(ini.Serialize()).Serialize() == ini.Serialize());
        CheckListed(ini);
    }
    return 0;
}
