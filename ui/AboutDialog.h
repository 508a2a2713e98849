// The About box: the program's version and a way to its help.
#pragma once

// Runs the About box modally, owned by the application's main window.
void RunAboutBox();
