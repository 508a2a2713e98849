// Browse...: choosing the file to print in the open-file dialog.
#include "ui/MainDialog.h"

// The open-file dialog is still to be built; until then Browse... leaves everything as it is.
void CMainDialog::Browse() {}
