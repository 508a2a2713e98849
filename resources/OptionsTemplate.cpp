// Template 600: the Options dialog, the seven page options as check boxes.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

using namespace dlg;

const CDialogItem kOptionsItems[] = {
    AutoCheckBox("P&rint headings", IDC_HEADINGS, 17, 11, 119, 10),
    AutoCheckBox("&Frame headings", IDC_FRAME_HEADINGS, 17, 29, 119, 10),
    AutoCheckBox("Frame &pages", IDC_FRAME_PAGES, 17, 47, 119, 10),
    AutoCheckBox("Use file &time/date in headings", IDC_FILE_TIME, 17, 65, 119, 10),
    AutoCheckBox("Print line &numbers", IDC_LINE_NUMBERS, 17, 83, 119, 10),
    AutoCheckBox("Hexadecimal &dump", IDC_HEX_DUMP, 17, 101, 119, 10),
    AutoCheckBox("OEM to ANSI translation", IDC_OEM_TO_ANSI, 17, 119, 119, 10),
    PushButton("&Ok", IDC_OK, 7, 143, 40, 14),
    PushButton("&Cancel", IDC_CANCEL, 57, 143, 40, 14),
    PushButton("&Help", IDC_HELP, 107, 143, 40, 14),
};

} // namespace

const CDialogTemplate g_optionsDialogTemplate = {
    DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    79,
    37,
    154,
    164,
    "Options",
    8,
    "MS Sans Serif",
    kOptionsItems};
