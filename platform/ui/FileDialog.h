// The open-file dialog: GetOpenFileName on its OPENFILENAME record, and CFileDialog, the
// framework's wrapper that takes the filter as "|"-separated text.
//
// The dialog is the desktop's own where the toolkit offers one, and the toolkit's widget
// dialog otherwise (always on the offscreen platform, so that tests can drive it). It is
// modal: the application's idle hook does not run while it is open.
//
// The filter is a list of pairs, a description and a pattern list, each string ended by a
// NUL and the list by an empty description. Patterns are wildcards ("*", "?") separated
// by ";" and matched without regard to letter case; a name without an extension matches
// a pattern ending in ".*", so "*.*" is every file. The description is shown as it is.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/ui/CommDlgError.h"
#include "platform/ui/MessageBox.h" // IDOK, IDCANCEL

#include <string>
#include <vector>

class CWnd;

// Flags. The dialog never offers a read-only check box, with or without
// OFN_HIDEREADONLY, and never changes the working folder.
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// CommDlgExtendedError (platform/ui/CommDlgError.h)
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002; // the chosen file is not there as named
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = nullptr; // null: the application's main window
    const char* lpstrFilter = nullptr;
    DWORD nFilterIndex = 0;    // 1-based; 0 is the first. On return: the type chosen.
    char* lpstrFile = nullptr; // in: the initial name; out: the full path
    DWORD nMaxFile = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr; // null: "Open"
    DWORD Flags = 0;
    WORD nFileOffset = 0;    // out: where the name begins in lpstrFile
    WORD nFileExtension = 0; // out: where the extension begins (0: none)
};

// The initial name in lpstrFile opens its folder with the name in the name box; a
// relative name is taken against the working folder, and a folder's name opens that
// folder. Without a name the dialog opens lpstrInitialDir, else the working folder.
// TRUE when the user confirmed a file: lpstrFile holds its full path. FALSE when the user
// cancelled, and when the path does not fit lpstrFile (CommDlgExtendedError tells).
BOOL GetOpenFileName(OPENFILENAME* ofn);

// The open-file dialog as the framework offers it: the filter as pairs of "|"-separated
// texts closed by one more "|", the name buffer inside the object. Paths are held whole
// (up to the system's longest path), so a long path is never cut to another.
class CFileDialog {
public:
    CFileDialog(const char* fileName, DWORD flags, const char* filter, CWnd* parent = nullptr);
    virtual ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK or IDCANCEL.
    virtual int DoModal();
    // The full path of the chosen file.
    std::string GetPathName() const;

    // Set up by the constructor; a caller may change it before DoModal.
    OPENFILENAME m_ofn;

private:
    std::string m_filter; // the pairs with NULs for the "|"
    std::vector<char> m_fileName;
};
