// quorvel_bench_input text|utf8|c|binary BYTES PATH: writes one benchmark input.
#include "bench/InputGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: quorvel_bench_input text|utf8|c|binary BYTES PATH\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    char* end = nullptr;
    unsigned long long bytes = std::strtoull(argv[2], &end, 10);
    // The size is in plain bytes: "10MB" stops the conversion at the M and is refused.
    if (!end || *end != '\0' ||
        (kind != "text" && kind != "utf8" && kind != "c" && kind != "binary")) {
        std::fputs("usage: quorvel_bench_input text|utf8|c|binary BYTES PATH\n", stderr);
        return 2;
    }
    // Binary is the fallback, so a new kind needs both a branch here and a place in the check
    // above.
    bool written = kind == "text"   ? bench::WriteSourceText(argv[3], bytes)
                   : kind == "utf8" ? bench::WriteUtf8Text(argv[3], bytes)
                   : kind == "c"    ? bench::WriteCHeaders(argv[3], bytes)
                                    : bench::WriteBinary(argv[3], bytes);
    // Status 1 means the writing failed, perhaps leaving a partial file; 2 means the arguments
    // were refused before any file was opened.
    if (!written) {
        std::fprintf(stderr, "quorvel_bench_input: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
