// Template 100: the main window. Layout in dialog units, in tab order.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

using namespace dlg;

// Labels that only show text take no part in the tab groups.
constexpr DWORD kPlainLabel = SS_LEFT;

// A label's mnemonic moves the focus to the control after it, so "Se&tup:", "Print &file:" and
// "Print &queue:" must each stay right before their field or list. The setup box's height of 47
// includes its dropped-down list: it reaches from 20 to 67, past the file field at 50, yet closed
// it covers nothing. The queue list names LBS_NOTIFY and WS_TABSTOP, the completed list neither,
// as it is there to be read; LBS_USETABSTOPS lines up its columns at tab characters. WS_GROUP on
// Pause starts a new group for the arrow keys, running to Exit.
const CDialogItem kMainItems[] = {
    LText("Se&tup:", IDC_SETUP_LABEL, 9, 9, 24, 8),
    ComboBox(IDC_SETUP, 9, 20, 199, 47, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
    PushButton("&Settings...", IDC_SETTINGS, 219, 14, 41, 14),
    LText("Print &file:", IDC_FILE_LABEL, 9, 39, 39, 8),
    EditText(IDC_FILE, 9, 50, 199, 12, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
    PushButton("&Browse...", IDC_BROWSE, 219, 33, 41, 14),
    DefPushButton("&Print!", IDC_PRINT, 219, 52, 41, 14),
    LText("Print &queue:", IDC_QUEUE_LABEL, 9, 74, 45, 8),
    ListBox(IDC_QUEUE, 9, 85, 199, 32, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
    PushButton("&Delete", IDC_DELETE, 219, 76, 41, 14),
    PushButton("Delete &All", IDC_DELETE_ALL, 219, 95, 41, 14),
    LText("Current:", IDC_CURRENT_LABEL, 9, 125, 30, 8),
    Control("Text", IDC_CURRENT_FILE, WC_STATIC, kPlainLabel, 41, 125, 167, 8),
    Control("Text", IDC_CURRENT_STATUS, WC_STATIC, kPlainLabel, 41, 134, 167, 8),
    Control("", IDC_METER, WC_STATIC, SS_BLACKFRAME, 9, 146, 199, 12),
    LText("Completed:", IDC_COMPLETED_LABEL, 9, 162, 41, 8),
    ListBox(IDC_COMPLETED, 9, 173, 199, 32, LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER),
    PushButton("&Pause", IDC_PAUSE, 219, 119, 41, 14, WS_GROUP),
    PushButton("&Resume", IDC_RESUME, 219, 138, 41, 14),
    PushButton("&Help", IDC_HELP, 219, 162, 41, 14),
    PushButton("E&xit", IDC_EXIT, 219, 181, 41, 14),
};

} // namespace

// Created hidden: start-up shows it once the command line has been read.
const CDialogTemplate g_mainDialogTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                              55,
                                              33,
                                              270,
                                              214,
                                              "Quorvel",
                                              8,
                                              "MS Sans Serif",
                                              kMainItems};
