// Renders the pictures of the setup dialogs in docs/ (run by hand):
//   quorvel_dialog_screenshots OUTPUT_FOLDER
// Each dialog is opened on the offscreen platform as the program opens it, with a windows
// directory of its own, and saved through the platform's grab while it runs.
#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/Resources.h"
#include "resources/resdef.h"
#include "settings/PrintSetup.h"
#include "settings/Profile.h"
#include "tests/platform/CupsTestServer.h"
#include "tests/support/TestSupport.h"
#include "ui/MarginsDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/SettingsDialog.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

std::string g_folder;
bool g_failed = false;

// Saves the next modal dialog as name.png once it is shown, then cancels it.
void SnapNext(const std::string& name, std::function<void(HWND)> before = {}) {
    RunLater(200, [name, before] {
        HWND dialog = GetTopModalDialog();
        if (!dialog) {
            std::fprintf(stderr, "no dialog for %s\n", name.c_str());
            g_failed = true;
            return;
        }
        if (before)
            before(dialog);
        ProcessPendingMessages();
        std::string path = g_folder + "/" + name + ".png";
        if (!SaveWindowImage(dialog, path.c_str())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            g_failed = true;
        }
        EndDialog(dialog, IDCANCEL);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorvel_dialog_screenshots OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    g_folder = argv[1];
    testsupport::TempWindowsDir home;
    // Folders as a user's would read; nothing is printed, so nothing is written there.
    const std::string documents = "/home/ann/Documents";
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    testsupport::WriteFile(home.File("win.ini"),
                           "[windows]\ndevice=PDF File,PDF," + documents + "/Quorvel\n");
    // A print server with two queues, for Print Setup to list.
    std::unique_ptr<cupstest::CCupsServer> server;
    std::unique_ptr<cupstest::CCupsClient> client;
    if (cupstest::CCupsServer::IsInstalled()) {
        cupstest::CServerOptions options;
        options.queues = {
            cupstest::CQueue{"office", "A4", 0, 0, "Office", "Room 1",
                             "socket://office-printer:9100"},
            cupstest::CQueue{"lab", "Letter", 0, 0, "Lab", "Lab", "socket://lab-printer:9100"}};
        server = std::make_unique<cupstest::CCupsServer>(options);
        if (server->IsRunning())
            client = std::make_unique<cupstest::CCupsClient>(server->Address());
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char* args[] = {argv[0], nullptr};
    if (!AfxWinInit(1, args))
        return 1;
    RegisterResources();

    CPrintSetup setup;
    setup.Save(g_appProfile, "Default Settings");
    setup.PagesWide = 2;
    setup.PagesHigh = 2;
    setup.Printer.Landscape = 0;
    setup.Save(g_appProfile, "Listings, 4 up");
    setup.SetupName = "Listings, 4 up";
    setup.HOffset = -10;
    setup.LineNumbers = 1;

    SnapNext("settings-dialog");
    EditSetup(setup);
    {
        CMarginsDialog margins(nullptr, &setup);
        SnapNext("margins-dialog");
        margins.DoModal();
    }
    {
        // A setup for source code: highlighted, in black.
        CPrintSetup code;
        code = setup;
        code.Highlight = 1;
        COptionsDialog options(nullptr, &code);
        SnapNext("options-dialog");
        options.DoModal();
    }
    SnapNext("print-setup-dialog", [](HWND dialog) {
        // A queue of the print server chosen, as a user would.
        LRESULT office = SendDlgItemMessage(dialog, PRINTSETUP_PRINTERS, CB_FINDSTRING, WPARAM(-1),
                                            LPARAM("office"));
        if (office >= 0)
            SimulateListClick(GetDlgItem(dialog, PRINTSETUP_PRINTERS), int(office));
    });
    setup.Printer.PrinterSetup(nullptr);
    {
        LOGFONT font{};
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Courier New");
        font.lfPitchAndFamily = FIXED_PITCH;
        CHOOSEFONT choose{};
        choose.lStructSize = sizeof choose;
        choose.lpLogFont = &font;
        // The printer's information context, as Font... opens it.
        choose.hDC = CreateIC("PDF", "PDF File", (documents + "/Quorvel").c_str(), nullptr);
        choose.Flags = CF_PRINTERFONTS | CF_ENABLETEMPLATE | CF_INITTOLOGFONTSTRUCT | CF_ANSIONLY |
                       CF_FIXEDPITCHONLY | CF_NOSTYLESEL | CF_NOSIZESEL;
        choose.nTemplateId = IDD_FONT;
        SnapNext("font-dialog");
        ChooseFont(&choose);
        DeleteDC(choose.hDC);
    }
    AfxWinTerm();
    return g_failed ? 1 : 0;
}
