// printf-style formatting into a string of at most FormatTextLimit characters; a longer
// result is cut there.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

constexpr size_t FormatTextLimit = 255;

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
