// The command-line reader on arbitrary arguments (NUL-separated in the input): each
// argument is classified without touching more than its own bytes, a command line is
// refused whole or read into items of its own arguments, and the program has work
// exactly when one of them is a file, "-" or a bad option, or --help or --version is
// asked for.
#include "tests/fuzz/FuzzSupport.h"
#include "ui/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each argument in its own allocation, so that reading past one is caught.
    std::vector<std::unique_ptr<char[]>> storage;
    auto add = [&storage](const char* begin, size_t length) {
        auto argument = std::make_unique<char[]>(length + 1);
        std::memcpy(argument.get(), begin, length);
        argument[length] = '\0';
        storage.push_back(std::move(argument));
    };
    add("quorvel", 7);
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size && storage.size() < 64; ++i) {
        if (i == size || text[i] == '\0') {
            add(text + start, i - start);
            start = i + 1;
        }
    }
    std::vector<const char*> argv;
    for (const auto& argument : storage)
        argv.push_back(argument.get());

    // Each argument is classified from its own bytes; the options of "/" are -s and -q only.
    for (size_t i = 1; i < argv.size(); ++i) {
        CArgumentKind kind = ClassifyArgument(argv[i]);
        if (argv[i][0] != '-' && argv[i][0] != '/')
            FUZZ_CHECK(kind == CArgumentKind::File);
        if (kind == CArgumentKind::SetupOption)
            FUZZ_CHECK(argv[i][1] == 's' || argv[i][1] == 'S');
        if (kind == CArgumentKind::RunOption)
            FUZZ_CHECK(argv[i][0] == '-');
    }
    // A command line is refused as a whole, or read into items that each come from one
    // argument; there is work exactly when one of them prints or reports.
    CCommandLineScan scan = ScanCommandLine(int(argv.size()), argv.data());
    bool work = scan.m_request != CCommandLineRequest::Run;
    if (scan.m_request == CCommandLineRequest::UsageError) {
        FUZZ_CHECK(!scan.m_error.empty());
        FUZZ_CHECK(scan.m_items.empty());
    }
    for (const CCommandItem& item : scan.m_items) {
        bool fromArgument = false;
        for (size_t i = 1; i < argv.size(); ++i)
            fromArgument = fromArgument || item.argument == argv[i];
        FUZZ_CHECK(fromArgument);
        if (item.kind != CCommandItem::Kind::Setup && item.kind != CCommandItem::Kind::Quiet)
            work = true;
    }
    FUZZ_CHECK(CommandLineHasWork(int(argv.size()), argv.data()) == work);
    return 0;
}
