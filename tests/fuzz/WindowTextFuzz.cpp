// The window layer's text conversion on arbitrary bytes: whatever a file name holds, the
// text a control is given comes back from it byte for byte, and what it shows holds no
// replacement character.
#include "platform/ui/internal/TextConversion.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes = bytes.substr(0, bytes.find('\0')); // the controls take C strings
    const QString shown = FromUtf8(bytes.c_str());
    FUZZ_CHECK(ToUtf8(shown) == bytes);
    FUZZ_CHECK(bytes.find("\xEF\xBF\xBD") != std::string::npos || !shown.contains(QChar(0xFFFD)));
    // What a user types after it is kept beside it.
    FUZZ_CHECK(ToUtf8(shown + QStringLiteral("\u00e9")) == bytes + "\xC3\xA9");
    return 0;
}
