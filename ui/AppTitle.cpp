#include "ui/AppTitle.h"

// Created right after the two profiles (priorities 101 and 102 in settings/Profile.cpp)
// and before every global of ordinary priority, the application object among them.
const std::string g_appTitle __attribute__((init_priority(103))) = "Quorvel";
