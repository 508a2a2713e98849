// The process environment.
#pragma once

#include <string>

// The variable's value; empty when it is not set.
std::string EnvValue(const char* name);
