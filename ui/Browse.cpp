// Browse...: choosing the file to print in the open-file dialog.
#include "ui/Browse.h"

#include "platform/ui/DialogItems.h"
#include "platform/ui/FileDialog.h"
#include "resources/resdef.h"
#include "settings/Profile.h"
#include "ui/MainDialog.h"

#include <memory>
#include <vector>

// Ends in "||" just as a filter built by BuildFileFilter does, so the open-file dialog gets the
// same form from either source.
const char* const kBuiltInFileFilter = "All files (*.*)|*.*|"
                                       "C/C++ source (*.c;*.cpp;*.h)|*.c;*.cpp;*.h|"
                                       "Assembly source (*asm;*.inc)|*.asm;*.inc|"
                                       "Pascal source (*.pas)|*.pas|"
                                       "Text files (*.txt)|*.txt|"
                                       "Batch files (*.bat)|*.bat|"
                                       "Readme files (read*.*)|read*.*"
                                       "|";

std::string BuildFileFilter(const CProfile& profile, const char* section) {
    std::string filter;
    std::unique_ptr<std::vector<std::string>> keys = profile.GetKeys(section);
    for (const std::string& key : *keys) {
        // A key Logs with the value *.log;*.txt gives "Logs (*.log;*.txt)|*.log;*.txt|". A key
        // without a value still makes an entry, with an empty pattern.
        std::string patterns = profile.GetString(section, key.c_str(), "");
        filter += key + " (" + patterns + ")|" + patterns + "|";
    }
    // Without keys the result must stay empty, since Browse tests for that to fall back on the
    // built-in list.
    if (!keys->empty())
        filter += "|";
    return filter;
}

void CMainDialog::Browse() {
    std::string name = ::GetDlgItemString(m_hWnd, IDC_FILE);
    std::string filter = BuildFileFilter(g_appProfile, "FileTypes");
    if (filter.empty())
        filter = kBuiltInFileFilter;

    CFileDialog dialog(name.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter.c_str(), this);
    dialog.m_ofn.lpstrTitle = "Print File";
    if (dialog.DoModal() != IDOK)
        return;
    // The field has to hold the chosen path before QueueFile runs, because the name is not passed
    // to it.
    SetDlgItemText(IDC_FILE, dialog.GetPathName().c_str());
    QueueFile();
}
