// Template 400: the About box. Layout in dialog units, in tab order.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

using namespace dlg;

// The three text lines span the full 160 units of the dialog, which is what centres them in it, so
// a wider dialog needs wider lines too. They follow each other 12 units apart, at 0, 12 and 24
// below the first at y = 10.
const CDialogItem kAboutItems[] = {
    CText("Quorvel prints text files, many pages a sheet.", IDC_ABOUT_NOTICE, 0, 10, 160, 8),
    CText("Free software under the GNU GPL.", IDC_ABOUT_NOTICE2, 0, 22, 160, 8),
    CText("Version 1.01", IDC_VERSION, 0, 34, 160, 8),
    PushButton("&Ok", IDC_OK, 13, 63, 55, 14),
    PushButton("&Copyright", IDC_COPYRIGHT, 91, 63, 55, 14),
};

} // namespace

// The declaration in Resources.h gives this const object external linkage; without that include it
// would be private to this file.
const CDialogTemplate g_aboutDialogTemplate = {DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION |
                                                   WS_SYSMENU,
                                               41,
                                               36,
                                               160,
                                               89,
                                               "About Quorvel",
                                               8,
                                               "MS Sans Serif",
                                               kAboutItems};
