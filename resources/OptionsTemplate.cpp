// Template 600: the Options dialog, the page options as check boxes.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

using namespace dlg;

// The rows are 18 units apart, from y = 11 to 11 + 18 * 8 = 155. The colour box is set in by 10
// units and is 10 narrower, so it reads as part of the highlighting above it while both end at
// 136. That is layout only: nothing here ties its state to the other box.
const CDialogItem kOptionsItems[] = {
    AutoCheckBox("P&rint headings", IDC_HEADINGS, 17, 11, 119, 10),
    AutoCheckBox("&Frame headings", IDC_FRAME_HEADINGS, 17, 29, 119, 10),
    AutoCheckBox("Frame &pages", IDC_FRAME_PAGES, 17, 47, 119, 10),
    AutoCheckBox("Use file &time/date in headings", IDC_FILE_TIME, 17, 65, 119, 10),
    AutoCheckBox("Print line &numbers", IDC_LINE_NUMBERS, 17, 83, 119, 10),
    AutoCheckBox("Hexadecimal &dump", IDC_HEX_DUMP, 17, 101, 119, 10),
    AutoCheckBox("OEM to ANSI translation", IDC_OEM_TO_ANSI, 17, 119, 119, 10),
    AutoCheckBox("Highlight &syntax", IDC_HIGHLIGHT, 17, 137, 119, 10),
    AutoCheckBox("&In colour", IDC_HIGHLIGHT_COLOUR, 27, 155, 109, 10),
    PushButton("&Ok", IDC_OK, 7, 179, 40, 14),
    PushButton("&Cancel", IDC_CANCEL, 57, 179, 40, 14),
    PushButton("&Help", IDC_HELP, 107, 179, 40, 14),
};

} // namespace

// A tenth row would go at y = 173, which moves the buttons from 179 to 197 and the height from 200
// to 218.
const CDialogTemplate g_optionsDialogTemplate = {DS_MODALFRAME | WS_POPUP | WS_VISIBLE |
                                                     WS_CAPTION | WS_SYSMENU,
                                                 79,
                                                 37,
                                                 154,
                                                 200,
                                                 "Options",
                                                 8,
                                                 "MS Sans Serif",
                                                 kOptionsItems};
