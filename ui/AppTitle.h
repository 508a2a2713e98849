// The base of the main window's title, "Quorvel": the third of the program's global
// objects, after the two profiles and before the application object.
#pragma once

#include <string>

extern const std::string g_appTitle;
