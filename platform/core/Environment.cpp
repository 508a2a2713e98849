/*
 * Copies a variable's value out, as std::string cannot take getenv's null.
 */
#include "platform/core/Environment.h"

#include <cstdlib>

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
