// The setup's printer through the Print Setup dialog (PrinterSetup, PrintDlg) and its font
// through the font dialog (ChooseFont): the blocks handed over, the choices a user makes
// with the real widgets, and the printers of the driver registry, a private CUPS server's
// queues among them.
#include "tests/ui/QuorvelTestSupport.h"

#include "engine/PrintDevice.h"
#include "platform/core/UserFolders.h"
#include "platform/testing/WindowTesting.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"
#include "settings/PrintSetup.h"
#include "tests/platform/CupsTestServer.h"
#include "ui/SettingsDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace quorveltest;

namespace {

// Gives -1 for an entry that is not there, so the tests read 0 or more as "listed" and a negative
// result as "not listed". The whole string must match: "DejaVu Sans" is not found in a list that
// holds only "DejaVu Sans Mono".
int IndexOf(const std::vector<std::string>& entries, const std::string& entry) {
    auto it = std::find(entries.begin(), entries.end(), entry);
    return it == entries.end() ? -1 : int(it - entries.begin());
}

// Chooses an entry of a drop-down list with the mouse.
void Choose(HWND dialog, int id, const std::string& entry) {
    // The position is looked up at the time of the call, because a list can be refilled while the
    // dialog is open, as the papers are when another printer is chosen.
    int index = IndexOf(ComboEntries(dialog, id), entry);
    // A failed ASSERT returns from this helper only. The steps that called it run on, so a missing
    // entry is reported here and the dialog can still be closed by the click or key that follows.
    ASSERT_GE(index, 0) << entry;
    SimulateListClick(GetDlgItem(dialog, id), index);
}

// Fixture for the printer tests. They expect "PDF Test" to be the default printer, with the driver
// "PDF" and the port Out(), unless a test sets up a CUPS server with a default of its own.
class PrinterSetupTest : public ::testing::Test, public CMainWindowTest {
protected:
    // Entries of the printer list read "device on port". The same text in brackets is the
    // description of a setup that follows the default printer.
    std::string PdfEntry() const { return "PDF Test on " + Out(); }
    std::string PostScriptEntry() const { return "PostScript File on " + BuiltInPrinterFolder(); }
};

// --- the DEVNAMES block -----------------------------------------------------------------------

TEST_F(PrinterSetupTest, DevNamesHoldsTheOffsetsAndTheThreeNames) {
    // Each row pairs the argument given to CreateDevNames with the value its wDefault word must
    // then hold, so both states of the flag are covered.
    struct Case {
        BOOL isDefault;
        WORD flag;
    } cases[] = {{TRUE, DN_DEFAULTPRN}, {FALSE, 0}};
    for (const Case& c : cases) {
        // The order here is driver, device, port, while CPrinterInfo::SetDevice takes the device
        // name first and the driver second. The block belongs to the caller, who frees it below.
        HGLOBAL block = CreateDevNames("PDF", "PDF Test", "/tmp/out", c.isDefault);
        ASSERT_NE(block, nullptr);
        // The sum of the lengths and 11: the four words and three NULs.
        EXPECT_EQ(GlobalSize(block), DWORD(3 + 8 + 8 + 11));
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        // The header is four words, 8 bytes. "PDF" and its NUL fill 8 to 11, "PDF Test" and its
        // NUL 12 to 20, and "/tmp/out" and its NUL 21 to 29, which makes the 30 bytes checked
        // above. The offsets count bytes from the start of the block.
        DEVNAMES names;
        std::memcpy(&names, bytes, sizeof names);
        EXPECT_EQ(names.wDriverOffset, 8);
        EXPECT_EQ(names.wDeviceOffset, 8 + 3 + 1);
        EXPECT_EQ(names.wOutputOffset, 12 + 8 + 1);
        EXPECT_EQ(names.wDefault, c.flag);
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 8), "PDF");
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 12), "PDF Test");
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 21), "/tmp/out");
        GlobalUnlock(block);

        std::string driver, device, port;
        // 2 is neither TRUE nor FALSE, so the comparison below fails if ReadDevNames leaves the
        // flag unwritten.
        BOOL isDefault = 2;
        ASSERT_TRUE(ReadDevNames(block, &driver, &device, &port, &isDefault));
        EXPECT_EQ(driver, "PDF");
        EXPECT_EQ(device, "PDF Test");
        EXPECT_EQ(port, "/tmp/out");
        EXPECT_EQ(isDefault, c.isDefault);
        // GlobalFree returns null on success and the handle itself on failure.
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

// ReadDevNames must check the offsets against the size of the block before it follows them, and
// must hand back nothing from a block it refuses.
TEST_F(PrinterSetupTest, ABlockWhoseNamesRunPastItsEndIsNotRead) {
    // 12 bytes are the 8 of the header and 4 for text, so an offset of 40 points well outside.
    HGLOBAL block = GlobalAlloc(GHND, 12);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    DEVNAMES names{8, 9, 40, 0}; // the port would lie beyond the block
    std::memcpy(bytes, &names, sizeof names);
    std::memcpy(bytes + 8, "A\0BC", 4); // "BC" has no NUL within the block
    GlobalUnlock(block);
    std::string driver = "kept", device = "kept", port = "kept";
    EXPECT_FALSE(ReadDevNames(block, &driver, &device, &port, nullptr));
    // The driver name at offset 8 is a complete "A", and still the caller's string is untouched:
    // one bad name refuses the block before the driver or the port is written.
    EXPECT_EQ(driver, "kept");
    EXPECT_EQ(port, "kept");
    GlobalFree(block);
    EXPECT_FALSE(ReadDevNames(block, &driver, &device, &port, nullptr)) << "a freed block";
}

// --- the dialog, through PrinterSetup ------------------------------------------------------

TEST_F(PrinterSetupTest, ShowsTheDefaultPrinterAndEveryPrinterOfTheRegistry) {
    // Default set to 1 makes the setup follow the default printer, which the dialog shows by
    // checking its default button rather than the specific one.
    CPrinterInfo printer;
    printer.LoadDefaultPrinter();
    printer.Default = 1;
    int result = 0;
    // The steps are registered before PrinterSetup is called, because that call returns only when
    // the dialog has closed. They must therefore end by closing it, here with OK.
    WhenOpen([&](HWND d) {
        EXPECT_EQ(Text(d, PRINTSETUP_CURRENT), "(currently " + PdfEntry() + ")");
        EXPECT_TRUE(Checked(d, PRINTSETUP_DEFAULT));
        EXPECT_FALSE(Checked(d, PRINTSETUP_SPECIFIC));
        std::vector<std::string> printers = ComboEntries(d, PRINTSETUP_PRINTERS);
        EXPECT_GE(IndexOf(printers, "PDF File on " + BuiltInPrinterFolder()), 0);
        EXPECT_GE(IndexOf(printers, PostScriptEntry()), 0);
        EXPECT_GE(IndexOf(printers, PdfEntry()), 0) << "the default printer is listed";
        // The drivers' papers; the system's default paper is chosen.
        std::vector<std::string> papers = ComboEntries(d, PRINTSETUP_PAPER);
        EXPECT_GE(IndexOf(papers, "A4 (210 x 297 mm)"), 0);
        EXPECT_GE(IndexOf(papers, "Letter (8 1/2 x 11 in)"), 0);
        // CB_ERR would mean that the list has entries but none is selected.
        EXPECT_NE(SendDlgItemMessage(d, PRINTSETUP_PAPER, CB_GETCURSEL), CB_ERR);
        SimulateClick(GetDlgItem(d, IDOK));
    });
    result = printer.PrinterSetup(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(printer.Default, 1);
    // OK also fills in the real name, driver and port of the default printer, though the setup
    // goes on following it.
    EXPECT_EQ(printer.Name, "PDF Test");
    EXPECT_EQ(printer.Driver, "PDF");
    EXPECT_EQ(printer.Port, Out());
    EXPECT_NE(printer.DevMode, nullptr);
}

TEST_F(PrinterSetupTest, OkWithAnotherPrinterAndPaperTakesThemButNotTheOrientation) {
    CPrinterInfo printer;
    // A setup given a device by name does not follow the default printer: the dialog opens with
    // the specific button checked, and Default is still 0 after OK.
    printer.SetDevice("PDF Test", "PDF", Out());
    printer.Landscape = 0;
    WhenOpen([&](HWND d) {
        EXPECT_TRUE(Checked(d, PRINTSETUP_SPECIFIC));
        EXPECT_EQ(Text(d, PRINTSETUP_PRINTERS), PdfEntry());
        EXPECT_TRUE(Checked(d, PRINTSETUP_PORTRAIT)) << "the setup's orientation is shown";
        // The printer is chosen before the paper because the paper list belongs to the chosen
        // printer. In the other order the choice of A5 could be lost when the list is filled
        // again.
        Choose(d, PRINTSETUP_PRINTERS, PostScriptEntry());
        Choose(d, PRINTSETUP_PAPER, "A5 (148 x 210 mm)");
        SimulateClick(GetDlgItem(d, PRINTSETUP_LANDSCAPE));
        SimulateClick(GetDlgItem(d, IDOK));
    });
    EXPECT_EQ(printer.PrinterSetup(nullptr), IDOK);
    EXPECT_EQ(printer.Default, 0);
    EXPECT_EQ(printer.Name, "PostScript File");
    EXPECT_EQ(printer.Driver, "PSCRIPT");
    EXPECT_EQ(printer.Port, BuiltInPrinterFolder());
    EXPECT_EQ(printer.PaperSize, DMPAPER_A5);
    // A5 is known by its number alone, so the length and width stay 0.
    EXPECT_EQ(printer.PaperLength, 0);
    EXPECT_EQ(printer.PaperWidth, 0);
    // Landscape was clicked before OK, yet the setup keeps its 0: the dialog shows the setup's
    // orientation but does not hand a changed one back.
    EXPECT_EQ(printer.Landscape, 0);
    ASSERT_NE(printer.DevMode, nullptr);
    // The DEVMODE block must name the same paper as the PaperSize field.
    EXPECT_EQ(printer.DevMode->dmPaperSize, DMPAPER_A5);
}

TEST_F(PrinterSetupTest, CancelTakesNothing) {
    CPrinterInfo printer;
    printer.SetDevice("PDF Test", "PDF", Out());
    // Letter differs from the A3 chosen in the dialog, so a paper taken over in spite of Cancel
    // would show.
    printer.PaperSize = DMPAPER_LETTER;
    WhenOpen([&](HWND d) {
        Choose(d, PRINTSETUP_PRINTERS, PostScriptEntry());
        Choose(d, PRINTSETUP_PAPER, "A3 (297 x 420 mm)");
        // Escape must act as the Cancel button does, and PrinterSetup then returns IDCANCEL.
        SimulateKey(d, VK_ESCAPE);
    });
    EXPECT_EQ(printer.PrinterSetup(nullptr), IDCANCEL);
    EXPECT_EQ(printer.Name, "PDF Test");
    EXPECT_EQ(printer.Driver, "PDF");
    EXPECT_EQ(printer.Port, Out());
    EXPECT_EQ(printer.PaperSize, DMPAPER_LETTER);
    EXPECT_EQ(printer.Default, 0);
}

TEST_F(PrinterSetupTest, ChoosingTheDefaultPrinterMarksTheSetupToFollowIt) {
    CPrinterInfo printer;
    printer.SetDevice("PostScript File", "PSCRIPT", BuiltInPrinterFolder());
    WhenOpen([&](HWND d) {
        SimulateClick(GetDlgItem(d, PRINTSETUP_DEFAULT));
        SimulateClick(GetDlgItem(d, IDOK));
    });
    EXPECT_EQ(printer.PrinterSetup(nullptr), IDOK);
    EXPECT_EQ(printer.Default, 1);
    // The name changes from "PostScript File" to that of the default printer, so the setup holds a
    // real device as well as the mark to follow it.
    EXPECT_EQ(printer.Name, "PDF Test");
    // The brackets tell a setup that follows the default printer from one that names the same
    // printer itself.
    EXPECT_EQ(printer.Description(), "(" + PdfEntry() + ")");
}

TEST_F(PrinterSetupTest, OptionsChoosesTheDriversResolution) {
    CPrinterInfo printer;
    printer.SetDevice("PDF Test", "PDF", Out());
    WhenOpen([&](HWND d) {
        // The inner steps are registered before the Options button is clicked, since that click
        // runs a second modal dialog and comes back only when it has closed.
        WhenOpen([&](HWND options) {
            std::vector<std::string> resolutions = ComboEntries(options, PRINTOPTIONS_RESOLUTION);
            EXPECT_EQ(resolutions,
                      (std::vector<std::string>{"150 dpi", "300 dpi", "600 dpi", "1200 dpi"}));
            EXPECT_EQ(Text(options, PRINTOPTIONS_RESOLUTION), "600 dpi");
            Choose(options, PRINTOPTIONS_RESOLUTION, "300 dpi");
            SimulateClick(GetDlgItem(options, IDOK));
        });
        SimulateClick(GetDlgItem(d, PRINTSETUP_OPTIONS));
        // The resolution chosen in the options reaches the setup through OK in this outer dialog
        // as well.
        SimulateClick(GetDlgItem(d, IDOK));
    });
    ASSERT_EQ(printer.PrinterSetup(nullptr), IDOK);
    // The printer's context is made at that resolution.
    CPrintDevice device;
    // The choice is checked on a device context made from the setup, which shows that it was kept
    // after the dialog closed and not merely displayed.
    ASSERT_TRUE(printer.CreatePrinterIC(device));
    EXPECT_EQ(device.GetDeviceCaps(LOGPIXELSX), 300);
}

TEST_F(PrinterSetupTest, PrintDlgReturnsTheDefaultPrinterWithoutShowingAnything) {
    // The structure starts zeroed because PD_RETURNDEFAULT requires both handles to be null on
    // entry.
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    // With this flag PrintDlg fills in the two blocks and returns at once, so no steps are
    // registered for a dialog.
    ASSERT_TRUE(PrintDlg(&pd));
    std::string driver, device, port;
    BOOL isDefault = FALSE;
    ASSERT_TRUE(ReadDevNames(pd.hDevNames, &driver, &device, &port, &isDefault));
    EXPECT_EQ(device, "PDF Test");
    EXPECT_TRUE(isDefault);
    // A driver may put private data after the DEVMODE structure, so the block can be larger than
    // the structure but not smaller.
    EXPECT_GE(GlobalSize(pd.hDevMode), DWORD(sizeof(DEVMODE)));
    // PrintDlg leaves both blocks to its caller to free.
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);

    PRINTDLG wrong{};
    // A structure size that does not fit makes PrintDlg fail before any dialog, and
    // CommDlgExtendedError then gives the reason.
    wrong.lStructSize = 3;
    EXPECT_FALSE(PrintDlg(&wrong));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(PrinterSetupTest, TheQueuesOfTheCupsServerAreListed) {
    cupstest::CServerOptions options;
    options.queues = {cupstest::CQueue{"office", "A5", 0, 0, "Office printer", "Room 1", ""}};
    // The server must outlive the dialog, which reads the queues while it is open. As locals are
    // destroyed in reverse order, the client goes before the server whose address it was given.
    cupstest::CCupsServer server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    cupstest::CCupsClient client(server.Address());
    // A queue is listed like the other printers, as name and port. Its port is the file URL of the
    // output that the test server keeps for it.
    const std::string queue = "office on file://" + server.OutputOf("office");

    CPrinterInfo printer;
    printer.SetDevice("PDF Test", "PDF", Out());
    WhenOpen([&](HWND d) {
        EXPECT_GE(IndexOf(ComboEntries(d, PRINTSETUP_PRINTERS), queue), 0);
        Choose(d, PRINTSETUP_PRINTERS, queue);
        // The media the queue supports (its PPD's sizes; one of them is A4 within a
        // millimetre), its own default chosen.
        EXPECT_EQ(ComboEntries(d, PRINTSETUP_PAPER),
                  (std::vector<std::string>{"Letter (8 1/2 x 11 in)", "A4 (210 x 297 mm)",
                                            "A5 (148 x 210 mm)", "Custom (102 x 152 mm)"}));
        // A5 is the third entry, so this is the queue's own default and not simply the first of
        // the list.
        EXPECT_EQ(Text(d, PRINTSETUP_PAPER), "A5 (148 x 210 mm)");
        // Options...: the resolutions the queue supports.
        WhenOpen([&](HWND options) {
            EXPECT_EQ(ComboEntries(options, PRINTOPTIONS_RESOLUTION),
                      std::vector<std::string>{"300 dpi"});
            // Cancel closes only the options. The Print Setup dialog stays open, and its OK still
            // takes the queue.
            SimulateClick(GetDlgItem(options, IDCANCEL));
        });
        SimulateClick(GetDlgItem(d, PRINTSETUP_OPTIONS));
        SimulateClick(GetDlgItem(d, IDOK));
    });
    ASSERT_EQ(printer.PrinterSetup(nullptr), IDOK);
    EXPECT_EQ(printer.Name, "office");
    EXPECT_EQ(printer.Driver, "CUPS");
    // No paper was clicked in this test: OK takes the one preselected for the queue.
    EXPECT_EQ(printer.PaperSize, DMPAPER_A5);
}

// "Default printer" is the one a setup that follows it prints on: the destination lp
// would use, as the server lists it, before the device line of win.ini.
TEST_F(PrinterSetupTest, TheDefaultPrinterIsTheOneTheSystemNames) {
    cupstest::CServerOptions options;
    for (const char* name : {"office", "lab"}) {
        cupstest::CQueue queue;
        queue.name = name;
        options.queues.push_back(queue);
    }
    // The server's default is "office" while the lpoptions file names "lab", so each round shows
    // which source won.
    options.defaultQueue = "office";
    cupstest::CCupsServer server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    cupstest::CCupsClient client(server.Address());
    std::filesystem::create_directories(m_home.File(".cups"));
    // Written before the first dialog opens, since the default printer is looked up from it.
    testsupport::WriteFile(m_home.File(".cups/lpoptions"), "Default lab\n");
    // In the first round LPDEST is not set by the test and "lab" from lpoptions wins over the
    // server's "office". In the second, LPDEST names "office" and wins over lpoptions.
    for (const char* lpdest : {"", "office"}) {
        SCOPED_TRACE(lpdest);
        if (*lpdest)
            setenv("LPDEST", lpdest, 1);
        const std::string queue = *lpdest ? lpdest : "lab";
        CPrinterInfo printer;
        // The setup names "PDF Test", but with Default at 1 that name counts for nothing: the
        // dialog shows the system's queue, and OK replaces the name with it.
        printer.SetDevice("PDF Test", "PDF", Out());
        printer.Default = 1;
        WhenOpen([&](HWND d) {
            EXPECT_EQ(Text(d, PRINTSETUP_CURRENT),
                      "(currently " + queue + " on file://" + server.OutputOf(queue) + ")");
            EXPECT_TRUE(Checked(d, PRINTSETUP_DEFAULT));
            EXPECT_EQ(Text(d, PRINTSETUP_PRINTERS), queue + " on file://" + server.OutputOf(queue));
            SimulateClick(GetDlgItem(d, IDOK));
        });
        ASSERT_EQ(printer.PrinterSetup(nullptr), IDOK);
        EXPECT_EQ(printer.Name, queue);
        EXPECT_EQ(printer.Driver, "CUPS");
        EXPECT_EQ(printer.Default, 1);
    }
    // The environment is shared by the whole process, so a value left behind would change the
    // default printer for later tests.
    unsetenv("LPDEST");
}

TEST_F(PrinterSetupTest, PrinterInTheSettingsDialogShowsThePrinterChosenAndKeepsTheOrientation) {
    // Creates the main window, which the settings dialog needs as its owner for the check of
    // GetParent below.
    Start();
    CPrintSetup setup;
    setup.Printer.SetDevice("PostScript File", "PSCRIPT", BuiltInPrinterFolder());
    setup.Printer.Landscape = 0;
    WhenOpen([&](HWND settings) {
        // Owned by the main window, as every dialog run with no parent.
        EXPECT_EQ(GetParent(settings), Handle());
        EXPECT_EQ(Text(settings, IDC_PRINTER_NAME), PostScriptEntry());
        // Three calls are nested here: EditSetup runs the settings dialog, whose printer button
        // runs the Print Setup dialog. The click on that button returns once the inner dialog has
        // closed.
        WhenOpen([&](HWND printers) {
            EXPECT_EQ(GetParent(printers), settings);
            SimulateClick(GetDlgItem(printers, PRINTSETUP_DEFAULT));
            SimulateClick(GetDlgItem(printers, PRINTSETUP_LANDSCAPE));
            SimulateClick(GetDlgItem(printers, IDOK));
        });
        SimulateClick(GetDlgItem(settings, IDC_PRINTER));
        // The settings dialog shows the new printer as soon as Print Setup closes, before its own
        // OK.
        EXPECT_EQ(Text(settings, IDC_PRINTER_NAME), "(" + PdfEntry() + ")");
        // The click on Landscape in Print Setup does not reach the settings dialog, whose own
        // buttons decide the orientation.
        EXPECT_TRUE(Checked(settings, IDC_PORTRAIT));
        SimulateClick(GetDlgItem(settings, IDC_OK));
    });
    EXPECT_EQ(EditSetup(setup), IDOK);
    EXPECT_EQ(setup.Printer.Default, 1);
    EXPECT_EQ(setup.Printer.Name, "PDF Test");
    EXPECT_EQ(setup.Printer.Landscape, 0);
    EXPECT_EQ(setup.Printer.DevMode, nullptr) << "the copy handed back carries no block";
}

// --- the font dialog ----------------------------------------------------------------------

class FontDialogTest : public PrinterSetupTest {
protected:
    // Runs the font dialog as the Settings dialog's Font... does, on the PDF printer.
    BOOL Choose(LOGFONT* font, std::function<void(HWND)> steps) {
        // This member hides the free function Choose in tests on this fixture, which therefore
        // pick a face with SimulateListClick.
        CPrinterInfo printer;
        printer.SetDevice("PDF Test", "PDF", Out());
        CPrintDevice device;
        // EXPECT and not ASSERT, since ASSERT can be used only in a function that returns void.
        EXPECT_TRUE(printer.CreatePrinterIC(device));
        CHOOSEFONT choose{};
        choose.lStructSize = sizeof choose;
        // CF_PRINTERFONTS lists the faces of this context, so the device must live until
        // ChooseFont returns.
        choose.hDC = device.Handle();
        // The structure serves both ways: with CF_INITTOLOGFONTSTRUCT its face is preselected, and
        // OK writes the chosen face into it.
        choose.lpLogFont = font;
        choose.Flags = CF_PRINTERFONTS | CF_ENABLETEMPLATE | CF_INITTOLOGFONTSTRUCT | CF_ANSIONLY |
                       CF_FIXEDPITCHONLY | CF_NOSTYLESEL | CF_NOSIZESEL;
        // Used because of CF_ENABLETEMPLATE: the program's own dialog template replaces the
        // standard one.
        choose.nTemplateId = IDD_FONT;
        WhenOpen(std::move(steps));
        return ChooseFont(&choose);
    }
    static LOGFONT Face(const char* name) {
        LOGFONT font{};
        font.lfWeight = FW_NORMAL;
        font.lfPitchAndFamily = FIXED_PITCH;
        // Copies at most 31 characters into the zeroed array of 32, so the last byte stays NUL
        // even for a name that is too long.
        std::strncpy(font.lfFaceName, name, LF_FACESIZE - 1);
        return font;
    }
};

TEST_F(FontDialogTest, OffersOnlyFixedPitchFacesAndPreselectsTheFaceANameIsMatchedTo) {
    LOGFONT font = Face("Courier New");
    BOOL chosen = Choose(&font, [&](HWND d) {
        std::vector<std::string> faces = ComboEntries(d, IDC_FONT_FACE);
        EXPECT_GE(IndexOf(faces, "Liberation Mono"), 0);
        EXPECT_GE(IndexOf(faces, "DejaVu Sans Mono"), 0);
        EXPECT_LT(IndexOf(faces, "DejaVu Sans"), 0) << "a proportional face";
        EXPECT_LT(IndexOf(faces, "Liberation Serif"), 0);
        EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
        // "Courier New" is not installed; the printer draws it with Liberation Mono.
        EXPECT_EQ(Text(d, IDC_FONT_FACE), "Liberation Mono");
        // The text of the field and the selected index are separate states of a combo box, so both
        // are checked: a matching text alone could stand there with nothing selected.
        EXPECT_EQ(SendDlgItemMessage(d, IDC_FONT_FACE, CB_GETCURSEL),
                  IndexOf(faces, "Liberation Mono"));
        // The hidden controls of the template are there and stay hidden.
        for (int id : {IDC_FONT_STYLE, IDC_FONT_SIZE, IDC_FONT_EFFECTS, IDC_FONT_SAMPLE,
                       IDC_FONT_APPLY, IDC_FONT_HELP, IDC_FONT_COLOR}) {
            ASSERT_NE(GetDlgItem(d, id), nullptr) << id;
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, id))) << id;
        }
        SimulateListClick(GetDlgItem(d, IDC_FONT_FACE), IndexOf(faces, "DejaVu Sans Mono"));
        SimulateClick(GetDlgItem(d, IDOK));
    });
    EXPECT_TRUE(chosen);
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans Mono");
}

TEST_F(FontDialogTest, CancelKeepsTheFaceAndATypedNameNotListedIsRefused) {
    // The refusal must open a real modal message box, which the steps below read and answer.
    SetMessageBoxMode(MessageBoxMode::Modal);
    LOGFONT font = Face("DejaVu Sans Mono");
    std::string message;
    BOOL chosen = Choose(&font, [&](HWND d) {
        EXPECT_EQ(Text(d, IDC_FONT_FACE), "DejaVu Sans Mono");
        HWND field = GetDlgItem(d, IDC_FONT_FACE);
        // Empties the field, so that the typed name is not mixed with the preselected one.
        SetWindowText(field, "");
        SimulateTyping(field, "No Such Face");
        // Queued before Enter is sent, because the key opens the message box and does not return
        // until it has been answered.
        RunLater(0, [&] {
            message = GetMessageBoxText();
            AnswerMessageBox(IDOK);
        });
        SimulateKey(d, VK_RETURN);
        EXPECT_TRUE(IsWindow(d)) << "the dialog stays open";
        // The refused name left the dialog open, so it has to be closed here for ChooseFont to
        // return.
        SimulateClick(GetDlgItem(d, IDCANCEL));
    });
    EXPECT_FALSE(chosen);
    EXPECT_NE(message.find("There is no font with that name."), std::string::npos);
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans Mono");
}

// A typed name is taken whole in any case, with the list's spelling, as -f takes it; a
// part of a name, or a face the list does not offer, is refused.
TEST_F(FontDialogTest, ATypedNameIsTakenInAnyCaseWithTheListsSpelling) {
    SetMessageBoxMode(MessageBoxMode::Modal);
    const struct {
        const char* typed;
        const char* chosen; // null: refused
    } cases[] = {
        {"dejavu sans MONO", "DejaVu Sans Mono"},
        {"LIBERATION MONO", "Liberation Mono"},
        {"Liberation", nullptr},
        {"DejaVu Sans", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // "Courier New" is not installed, and the dialog preselects Liberation Mono for it. After
        // a refusal and Cancel the structure must still say "Courier New", so the substitute may
        // not leak into it.
        LOGFONT font = Face("Courier New");
        std::string message;
        BOOL chosen = Choose(&font, [&](HWND d) {
            SetWindowText(GetDlgItem(d, IDC_FONT_FACE), "");
            // Typed into the dialog and not into a given control: the keys go to the face field,
            // which has the focus.
            SimulateTyping(d, c.typed);
            // The field shows the text just as typed. The list's spelling appears only in the
            // result, as "dejavu sans MONO" gives "DejaVu Sans Mono".
            EXPECT_EQ(Text(d, IDC_FONT_FACE), c.typed);
            if (c.chosen) {
                SimulateKey(d, VK_RETURN);
                // Enter accepted the name and closed the dialog, so there is no message to answer
                // and nothing left to cancel.
                return;
            }
            RunLater(0, [&] {
                message = GetMessageBoxText();
                AnswerMessageBox(IDOK);
            });
            SimulateKey(d, VK_RETURN);
            SimulateClick(GetDlgItem(d, IDCANCEL));
        });
        EXPECT_EQ(chosen != FALSE, c.chosen != nullptr);
        EXPECT_STREQ(font.lfFaceName, c.chosen ? c.chosen : "Courier New");
        // For an accepted name the message stays empty, so the search fails, as it should. For a
        // refused one the text must be found.
        EXPECT_EQ(message.find("There is no font with that name.") != std::string::npos,
                  c.chosen == nullptr)
            << message;
    }
}

TEST_F(FontDialogTest, UpAndDownInTheFaceNameMoveThroughTheListAndTypingReplacesTheName) {
    LOGFONT font = Face("DejaVu Sans Mono");
    // Declared outside the steps because the list they read is gone by the time the result is
    // compared.
    std::string last;
    BOOL chosen = Choose(&font, [&](HWND d) {
        std::vector<std::string> faces = ComboEntries(d, IDC_FONT_FACE);
        ASSERT_GE(faces.size(), 2u);
        int start = IndexOf(faces, "DejaVu Sans Mono");
        ASSERT_GE(start, 0);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_FONT_FACE));
        auto selected = [&] { return int(SendDlgItemMessage(d, IDC_FONT_FACE, CB_GETCURSEL)); };
        if (start + 1 < int(faces.size())) {
            SimulateKey(d, VK_DOWN);
            EXPECT_EQ(Text(d, IDC_FONT_FACE), faces[size_t(start + 1)]);
            EXPECT_EQ(selected(), start + 1);
        }
        SimulateKey(d, VK_UP);
        EXPECT_EQ(Text(d, IDC_FONT_FACE), faces[size_t(start)]);
        // At either end of the list the key stays on the last entry there.
        for (size_t i = 0; i <= faces.size(); ++i)
            SimulateKey(d, VK_UP);
        EXPECT_EQ(Text(d, IDC_FONT_FACE), faces.front());
        EXPECT_EQ(selected(), 0);
        // This loop and the one above press the key once more than there are entries. With 5 faces
        // that is 6 presses where 4 lead from one end to the other, so the key is also pressed at
        // the end itself.
        for (size_t i = 0; i <= faces.size(); ++i)
            SimulateKey(d, VK_DOWN);
        EXPECT_EQ(Text(d, IDC_FONT_FACE), faces.back());
        // A name typed and then Down: the entry after the one the typing reached.
        SimulateTyping(d, "DejaVu Sans Mono");
        EXPECT_EQ(Text(d, IDC_FONT_FACE), "DejaVu Sans Mono") << "the moved-to name was replaced";
        SimulateKey(d, VK_UP);
        // The arrow counts from the typed name and not from the end of the list reached before.
        // With the name at index 1 this is entry 0, and at index 0 the key stays there.
        last = faces[size_t(std::max(start - 1, 0))];
        EXPECT_EQ(Text(d, IDC_FONT_FACE), last);
        // Enter takes the face the arrow key moved to, not the one typed before it.
        SimulateKey(d, VK_RETURN);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(font.lfFaceName, last);
}

TEST_F(FontDialogTest, TheSettingsDialogsFontButtonTakesTheChosenFace) {
    CPrintSetup setup;
    // A family longer than a face name holds, as only a hand-edited profile has it.
    setup.Family = "Liberation Mono and a name far longer than thirty-one";
    WhenOpen([&](HWND settings) {
        WhenOpen([&](HWND fonts) {
            // Cut to 31 characters, the name finds a face of the printer's, chosen at first.
            std::vector<std::string> faces = ComboEntries(fonts, IDC_FONT_FACE);
            // Which face stands in for the cut name is left open. It only has to be one that the
            // list offers.
            EXPECT_GE(IndexOf(faces, Text(fonts, IDC_FONT_FACE)), 0);
            int index = IndexOf(faces, "DejaVu Sans Mono");
            SimulateListClick(GetDlgItem(fonts, IDC_FONT_FACE), index);
            SimulateClick(GetDlgItem(fonts, IDOK));
        });
        SimulateClick(GetDlgItem(settings, IDC_FONT));
        // The settings dialog shows the new face once the font dialog has closed, while the setup
        // itself is checked only after OK.
        EXPECT_EQ(Text(settings, IDC_FONT_NAME), "DejaVu Sans Mono");
        SimulateClick(GetDlgItem(settings, IDC_OK));
    });
    EXPECT_EQ(EditSetup(setup), IDOK);
    EXPECT_EQ(setup.Family, "DejaVu Sans Mono");
}

} // namespace
