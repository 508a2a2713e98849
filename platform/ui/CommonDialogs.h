// The common dialogs: Print Setup (PrintDlg with PD_PRINTSETUP) and the font dialog
// (ChooseFont). Both are dialogs of our own on the window layer; the printers come from
// the driver registry, the fonts from fontconfig through the printer's context.
#pragma once

#include "platform/core/GlobalMemory.h"
#include "platform/core/WinTypes.h"
#include "platform/print/Gdi.h"
#include "platform/ui/CommDlgError.h"

#include <string>

struct PRINTDLG {
    DWORD lStructSize;
    HWND hwndOwner;    // null: the application's main window
    HGLOBAL hDevMode;  // in and out: a DEVMODE block of the chosen printer's driver
    HGLOBAL hDevNames; // in and out: a DEVNAMES block naming driver, device and port
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
};

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// Runs the Print Setup dialog (PD_PRINTSETUP; the Print dialog proper is not offered):
// the default printer or a specific one of every printer the driver registry knows,
// orientation, paper, and the driver's own settings behind "Options...". Starts from the
// printer hDevNames names and the settings hDevMode holds, when given. On OK the two
// blocks are replaced by new ones (the old ones freed) and TRUE is returned; the caller
// frees them. PD_RETURNDEFAULT fills them for the default printer without showing
// anything (both must be null then). FALSE for Cancel or an error (CommDlgExtendedError).
BOOL PrintDlg(PRINTDLG* pd);

// The control IDs of the Print Setup dialog.
constexpr int PRINTSETUP_DEFAULT = 1058;      // "Default printer" (rad3)
constexpr int PRINTSETUP_CURRENT = 1088;      // "(currently NAME on PORT)" (stc1)
constexpr int PRINTSETUP_SPECIFIC = 1059;     // "Specific printer:" (rad4)
constexpr int PRINTSETUP_PRINTERS = 1136;     // every printer, "NAME on PORT" (cmb1)
constexpr int PRINTSETUP_PORTRAIT = 1056;     // rad1
constexpr int PRINTSETUP_LANDSCAPE = 1057;    // rad2
constexpr int PRINTSETUP_PAPER = 1137;        // the papers of the printer (cmb2)
constexpr int PRINTSETUP_OPTIONS = 1024;      // "Options..." (psh1)
constexpr int PRINTOPTIONS_RESOLUTION = 1138; // the printer's resolutions, in "Options..."

// A DEVNAMES block: the four words, then driver, device and port, each with its NUL;
// wDefault is DN_DEFAULTPRN when isDefault. Null when it cannot be had or the names do not
// fit 16-bit offsets.
HGLOBAL CreateDevNames(const std::string& driver, const std::string& device,
                       const std::string& port, BOOL isDefault);
// The names of a DEVNAMES block, each read only within the block; FALSE (and nothing
// read) for a block that does not hold all three.
BOOL ReadDevNames(HGLOBAL block, std::string* driver, std::string* device, std::string* port,
                  BOOL* isDefault);

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;     // null: the application's main window
    HDC hDC;            // with CF_PRINTERFONTS: the printer whose fonts are offered
    LOGFONT* lpLogFont; // the initial font (CF_INITTOLOGFONTSTRUCT) and the result
    int16_t iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    UINT nTemplateId; // with CF_ENABLETEMPLATE: the program's template to build the dialog from
};

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_ANSIONLY = 0x00000400;
constexpr DWORD CF_NOSIMULATIONS = 0x00001000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;
constexpr DWORD CF_TTONLY = 0x00040000;
constexpr DWORD CF_NOSTYLESEL = 0x00100000;
constexpr DWORD CF_NOSIZESEL = 0x00200000;

// The control IDs the font dialog works with in a template of the program's own.
constexpr int FONT_FACE_LIST = 1136;  // the face names (cmb1)
constexpr int FONT_STYLE_LIST = 1137; // cmb2
constexpr int FONT_SIZE_LIST = 1138;  // cmb3

// Runs the font dialog: the faces of the fonts offered (with CF_FIXEDPITCHONLY only the
// fixed-pitch ones, with CF_ANSIONLY only those with the ANSI characters), each drawn in
// its own face, the face of lpLogFont (or the face it is matched to) chosen at first. On
// OK lpLogFont gets the chosen face name and TRUE is returned; FALSE for Cancel or an
// error.
BOOL ChooseFont(CHOOSEFONT* choose);
