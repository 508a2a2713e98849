#include "platform/core/FormatText.h"

#include <cstdio>

std::string FormatTextV(const char* format, va_list args) {
    if (!format)
        return {};
    char buffer[FormatTextLimit + 1];
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    // A format the C library cannot apply gives nothing rather than garbage.
    if (length < 0)
        return {};
    return std::string(buffer, size_t(length) < FormatTextLimit ? size_t(length) : FormatTextLimit);
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}
