#include "ui/AboutDialog.h"

// The About box (template 400) is still to be built; until then nothing is shown.
void RunAboutBox() {}
