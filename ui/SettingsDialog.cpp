#include "ui/SettingsDialog.h"

#include "platform/ui/MessageBox.h"

// The Settings dialog is the next piece to be built; until then the setup stays as it is.
int EditSetup(CPrintSetup&, HWND) {
    return IDCANCEL;
}
