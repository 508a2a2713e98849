// PrintDlg in its Print Setup form: a dialog of our own over the driver registry. The user
// picks the default printer or a specific one, the orientation and the paper, and in
// "Options..." what else the driver offers (its resolutions).
#include "platform/ui/CommonDialogs.h"

#include "platform/core/PrivateProfile.h"
#include "platform/print/PrinterDriver.h"
#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/CommonDialogError.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <strings.h>

namespace {

// Lets the user choose a printer and its settings and hands them back in the caller's PRINTDLG as
// two global blocks, the names and the device mode. PrintDlg either answers with the default
// printer at once or runs the setup dialog, which keeps a device-mode block for each printer
// looked at. The controls show one printer at a time and are read back into its block before
// another is shown, before the options open and on OK. Printers are known by their index in one
// vector that may grow but is not reordered, so the indexes stay good while the dialog lives.
constexpr UINT kPrintSetupTemplate = 1539;
constexpr UINT kPrinterOptionsTemplate = 1540;

// Print Setup
constexpr int kPrinterGroup = 1072;
constexpr int kDefaultPrinter = PRINTSETUP_DEFAULT;
constexpr int kCurrentDefault = PRINTSETUP_CURRENT;
constexpr int kSpecificPrinter = PRINTSETUP_SPECIFIC;
constexpr int kPrinterList = PRINTSETUP_PRINTERS;
constexpr int kOrientationGroup = 1073;
constexpr int kPortrait = PRINTSETUP_PORTRAIT;
constexpr int kLandscape = PRINTSETUP_LANDSCAPE;
constexpr int kPaperGroup = 1074;
constexpr int kSizeLabel = 1089;
constexpr int kPaperList = PRINTSETUP_PAPER;
constexpr int kOptions = PRINTSETUP_OPTIONS;
// Printer options
constexpr int kOptionsPrinter = 1090;
constexpr int kResolutionLabel = 1091;
constexpr int kResolutionList = PRINTOPTIONS_RESOLUTION;

using namespace dlg;

// Without CBS_SORT the entries keep the order they are added in, which lets a list position serve
// as an index into the vector behind it.
constexpr DWORD kDropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The order counts: WS_GROUP on a radio button starts its group and the next WS_GROUP ends it, and
// the "Si&ze:" label stands right before the list its mnemonic leads to. SS_NOPREFIX shows an "&"
// in a printer's name as it is.
const CDialogItem kPrintSetupItems[] = {
    GroupBox("Printer", kPrinterGroup, 6, 3, 202, 70),
    AutoRadioButton("&Default printer", kDefaultPrinter, 14, 14, 186, 10, WS_GROUP),
    LText("", kCurrentDefault, 26, 26, 176, 8, SS_NOPREFIX),
    AutoRadioButton("Specific &printer:", kSpecificPrinter, 14, 38, 186, 10),
    ComboBox(kPrinterList, 26, 51, 176, 80, kDropDownList | WS_GROUP),
    GroupBox("Orientation", kOrientationGroup, 6, 77, 86, 44),
    AutoRadioButton("Po&rtrait", kPortrait, 14, 89, 70, 10, WS_GROUP),
    AutoRadioButton("&Landscape", kLandscape, 14, 104, 70, 10),
    GroupBox("Paper", kPaperGroup, 98, 77, 110, 44),
    LText("Si&ze:", kSizeLabel, 104, 92, 20, 8),
    ComboBox(kPaperList, 126, 90, 76, 80, kDropDownList),
    DefPushButton("OK", IDOK, 216, 6, 50, 14, WS_GROUP),
    PushButton("Cancel", IDCANCEL, 216, 24, 50, 14),
    PushButton("&Options...", kOptions, 216, 46, 50, 14),
};

const CDialogTemplate kPrintSetupDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                           20,
                                           24,
                                           272,
                                           126,
                                           "Print Setup",
                                           8,
                                           "MS Sans Serif",
                                           kPrintSetupItems};

const CDialogItem kPrinterOptionsItems[] = {
    LText("", kOptionsPrinter, 6, 6, 150, 8, SS_NOPREFIX),
    LText("&Resolution:", kResolutionLabel, 6, 22, 40, 8),
    ComboBox(kResolutionList, 48, 20, 70, 80, kDropDownList),
    DefPushButton("OK", IDOK, 162, 6, 50, 14, WS_GROUP),
    PushButton("Cancel", IDCANCEL, 162, 24, 50, 14),
};

const CDialogTemplate kPrinterOptionsDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                               20,
                                               20,
                                               218,
                                               44,
                                               "Printer Options",
                                               8,
                                               "MS Sans Serif",
                                               kPrinterOptionsItems};

const CDialogResource kResources[] = {{kPrintSetupTemplate, &kPrintSetupDialog},
                                      {kPrinterOptionsTemplate, &kPrinterOptionsDialog}};

// Looks the templates up first, so that a later PrintDlg finds them and does not register them
// again.
void RegisterOwnTemplates() {
    if (!FindDialogTemplate(kPrintSetupTemplate) || !FindDialogTemplate(kPrinterOptionsTemplate))
        RegisterDialogTemplates(kResources);
}

// A device of a driver, by its name.
bool SameDevice(const CPrinterEntry& a, const CPrinterEntry& b) {
    // Case does not matter in the name and the driver, whereas SamePrinter compares the port
    // exactly.
    return strcasecmp(a.name.c_str(), b.name.c_str()) == 0 &&
           strcasecmp(a.driver.c_str(), b.driver.c_str()) == 0;
}

// The port tells apart printers of one name: a file printer's folder, a queue's server.
bool SamePrinter(const CPrinterEntry& a, const CPrinterEntry& b) {
    return SameDevice(a, b) && a.port == b.port;
}

std::string Shown(const CPrinterEntry& printer) {
    return printer.name + " on " + printer.port;
}

// The system's default printer as a setup that follows it prints on, else WIN.INI's
// "windows" / "device", which stands in for it: name,driver,port. systemNamed: whether
// the system named it.
std::optional<CPrinterEntry> DefaultPrinter(bool* systemNamed = nullptr) {
    std::string device = SystemDefaultDeviceWithoutFreezing();
    // Set before the fallback below, so a printer read from WIN.INI counts as not named by the
    // system.
    if (systemNamed)
        *systemNamed = !device.empty();
    if (device.empty()) {
        char line[1024];
        GetProfileString("windows", "device", "", line, sizeof line);
        device = line;
    }
    if (device.empty())
        return std::nullopt;
    CPrinterEntry entry;
    // Cut at the first two commas: "Laser,PSCRIPT,LPT1:" gives name Laser, driver PSCRIPT and port
    // LPT1:. Further commas stay in the port. A missing field stays empty, so "Laser" alone gives
    // a printer without driver and port.
    size_t first = device.find(',');
    entry.name = device.substr(0, first);
    if (first != std::string::npos) {
        std::string rest = device.substr(first + 1);
        size_t second = rest.find(',');
        entry.driver = rest.substr(0, second);
        if (second != std::string::npos)
            entry.port = rest.substr(second + 1);
    }
    if (entry.name.empty())
        return std::nullopt;
    return entry;
}

// A driver's device-mode block, held as bytes.
using CModeBytes = std::vector<unsigned char>;

// The pointer leads into the vector and is good until the vector is assigned or resized. Null
// stands for a printer without settings, and callers must test for it.
DEVMODE* ModeOf(CModeBytes& bytes) {
    return bytes.size() >= sizeof(DEVMODE) ? reinterpret_cast<DEVMODE*>(bytes.data()) : nullptr;
}

// The driver's current settings for the printer, with start's merged in when given; asked
// off the window's thread, since a print server's driver may wait on the server.
CModeBytes AskDriverMode(const CPrinterEntry& printer, const DEVMODE* start) {
    CPrinterDriver* driver = FindPrinterDriver(printer.driver.c_str());
    if (!driver)
        return {};
    // With mode 0 the driver returns the size its block needs, its private data included. That may
    // be more than sizeof(DEVMODE), so the buffer cannot have a fixed size.
    int16_t size = driver->ExtDeviceMode(nullptr, nullptr, printer.name.c_str(),
                                         printer.port.c_str(), nullptr, nullptr, 0);
    if (size <= 0 || size_t(size) < sizeof(DEVMODE))
        return {};
    CModeBytes bytes(size_t(size), 0);
    // DM_COPY asks for the settings in the buffer; DM_MODIFY makes the driver take start as input,
    // so it is set only when there is a start.
    WORD mode = DM_COPY | (start ? DM_MODIFY : 0);
    // A result other than 1 discards the buffer, so callers get either a complete block or an
    // empty one.
    if (driver->ExtDeviceMode(nullptr, ModeOf(bytes), printer.name.c_str(), printer.port.c_str(),
                              start, nullptr, mode) != 1)
        return {};
    return bytes;
}

// Returns an empty block when the driver is unknown or refuses. The lambda writes to a local by
// reference, so the work has to be finished when RunWithoutFreezing returns.
CModeBytes DriverMode(const CPrinterEntry& printer, const DEVMODE* start) {
    CModeBytes bytes;
    RunWithoutFreezing([&] { bytes = AskDriverMode(printer, start); });
    return bytes;
}

// The caller's DEVNAMES.
std::optional<CPrinterEntry> ReadNamedPrinter(HGLOBAL block, bool* isDefault) {
    CPrinterEntry entry;
    BOOL named = FALSE;
    // When the block cannot be read, *isDefault keeps the value the caller gave it.
    if (!ReadDevNames(block, &entry.driver, &entry.name, &entry.port, &named))
        return std::nullopt;
    *isDefault = named != FALSE;
    return entry;
}

// The caller's DEVMODE when its block holds the whole of it.
CModeBytes ReadDevMode(HGLOBAL block) {
    DWORD size = GlobalSize(block);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
    if (!bytes)
        return {};
    CModeBytes mode;
    // The header is read only when the block is long enough for it, and copied out before its
    // sizes are used.
    if (size >= sizeof(DEVMODE)) {
        DEVMODE head;
        std::memcpy(&head, bytes, sizeof head);
        // The length the header claims must fit into the block: claims of 220 and 100 bytes make
        // 320, which a block of 300 cannot hold, so no settings are taken from it. The driver's
        // private part is copied along with the public one.
        size_t whole = size_t(head.dmSize) + head.dmDriverExtra;
        if (head.dmSize >= sizeof(DEVMODE) && whole <= size)
            mode.assign(bytes, bytes + whole);
    }
    GlobalUnlock(block);
    return mode;
}

// An empty mode gives a null handle, which tells the caller that there are no settings for the
// printer.
HGLOBAL NewDevMode(const CModeBytes& mode) {
    if (mode.empty())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, DWORD(mode.size()));
    void* bytes = GlobalLock(block);
    if (!bytes)
        return nullptr;
    std::memcpy(bytes, mode.data(), mode.size());
    GlobalUnlock(block);
    return block;
}

// Hands the chosen printer back in two new blocks, freeing the caller's old ones.
bool ReturnChoice(PRINTDLG* pd, const CPrinterEntry& printer, bool isDefault,
                  const CModeBytes& mode) {
    // Made before anything is freed, so that a failure leaves the caller's two handles as they
    // were.
    HGLOBAL names = CreateDevNames(printer.driver, printer.name, printer.port, isDefault);
    if (!names) {
        SetCommDlgError(CDERR_MEMALLOCFAILURE);
        return false;
    }
    // May be null without failing the call: a printer whose driver gives no settings is still a
    // valid choice.
    HGLOBAL devMode = NewDevMode(mode);
    GlobalFree(pd->hDevNames);
    GlobalFree(pd->hDevMode);
    pd->hDevNames = names;
    pd->hDevMode = devMode;
    return true;
}

// "Options...": the driver's resolutions.
class CPrinterOptionsDialog : public CDialog {
public:
    // mode stays the caller's block and is changed in place on OK, so it must outlive the dialog.
    // Cancel leaves it alone.
    CPrinterOptionsDialog(CWnd* parent, const CPrinterEntry& printer, CModeBytes* mode)
        : CDialog(kPrinterOptionsTemplate, parent), m_printer(printer), m_mode(mode) {}

protected:
    BOOL OnInitDialog() override {
        SetDlgItemText(kOptionsPrinter, Shown(m_printer).c_str());
        if (CPrinterDriver* driver = FindPrinterDriver(m_printer.driver.c_str())) {
            RunWithoutFreezing([&] {
                // Stays empty when the driver is not found, and the dialog then opens with an
                // empty list.
                m_resolutions = driver->Resolutions(m_printer.name.c_str(), m_printer.port.c_str());
            });
        }
        DEVMODE* mode = ModeOf(*m_mode);
        for (size_t i = 0; i < m_resolutions.size(); ++i) {
            std::string text = std::to_string(m_resolutions[i]) + " dpi";
            SendDlgItemMessage(kResolutionList, CB_ADDSTRING, 0, LPARAM(text.c_str()));
            // A resolution in the settings that the driver does not list leaves the box without a
            // selection, and OnOK then changes nothing.
            if (mode && mode->dmPrintQuality == m_resolutions[i])
                SendDlgItemMessage(kResolutionList, CB_SETCURSEL, WPARAM(i));
        }
        return TRUE;
    }

    void OnOK() override {
        LRESULT chosen = SendDlgItemMessage(kResolutionList, CB_GETCURSEL);
        DEVMODE* mode = ModeOf(*m_mode);
        // CB_GETCURSEL gives -1 without a selection, so the sign is tested before the cast to
        // size_t.
        if (mode && chosen >= 0 && size_t(chosen) < m_resolutions.size()) {
            // One figure serves both directions: choosing "600 dpi" stores 600 in each. The
            // dmFields bits mark the two as set for the driver.
            mode->dmPrintQuality = m_resolutions[size_t(chosen)];
            mode->dmYResolution = m_resolutions[size_t(chosen)];
            mode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
            // The driver gets the changed block to merge and may adjust it. If it gives nothing
            // back, the block keeps the resolution written above. The assignment comes after the
            // call because mode points into the block being replaced.
            CModeBytes merged = DriverMode(m_printer, mode);
            if (!merged.empty())
                *m_mode = std::move(merged);
        }
        EndDialog(IDOK);
    }

private:
    CPrinterEntry m_printer;
    CModeBytes* m_mode;
    std::vector<int16_t> m_resolutions;
};

// Shows one printer's settings at a time and keeps edits to the others, so that going back to a
// printer brings them up again. The PRINTDLG is written on OK alone.
class CPrintSetupDialog : public CDialog {
public:
    explicit CPrintSetupDialog(PRINTDLG* pd)
        : CDialog(kPrintSetupTemplate, CWnd::FromHandle(pd->hwndOwner)), m_pd(pd) {}

protected:
    // The order matters: the default and the caller's printer are looked up first, since IndexOf
    // may add them to m_printers, then the list is filled from it, and the settings are shown
    // last.
    BOOL OnInitDialog() override {
        bool systemNamed = false;
        m_default = DefaultPrinter(&systemNamed);
        RunWithoutFreezing([&] { m_printers = EnumPrinters(); });
        bool namedDefault = true;
        std::optional<CPrinterEntry> named;
        if (m_pd->hDevNames)
            named = ReadNamedPrinter(m_pd->hDevNames, &namedDefault);
        // The system names its default by the queue alone: it is the listed printer of
        // that name, whose port says where it prints; so are the caller's names of it.
        if (systemNamed && m_default) {
            // A copy, because m_default is replaced in the loop while the comparisons still need
            // the name as the system gave it.
            const CPrinterEntry asNamed = *m_default;
            for (const CPrinterEntry& printer : m_printers) {
                if (SameDevice(printer, asNamed))
                    m_default = printer;
            }
            // A caller that was given the default earlier follows it to the listed entry, port
            // included. Otherwise a differing port would make IndexOf add the same printer a
            // second time.
            if (named && namedDefault && SameDevice(*named, asNamed))
                named = m_default;
        }
        int defaultIndex = m_default ? IndexOf(*m_default) : -1;
        int namedIndex = named ? IndexOf(*named) : -1;

        std::string current =
            m_default ? "(currently " + Shown(*m_default) + ")" : "(there is no default printer)";
        SetDlgItemText(kCurrentDefault, current.c_str());
        ::EnableWindow(GetDlgItem(kDefaultPrinter), m_default.has_value());
        for (const CPrinterEntry& printer : m_printers)
            SendDlgItemMessage(kPrinterList, CB_ADDSTRING, 0, LPARAM(Shown(printer).c_str()));

        // The default is used when the caller named no printer or named one marked as default.
        bool useDefault = m_default && (!named || namedDefault);
        // With the default at 2 and a specific printer named at 4, both start and listed are 4.
        // With nothing named both are 2. With neither, 0 is tried, and ShowPrinter ignores it when
        // there are no printers.
        int start = useDefault ? defaultIndex : namedIndex >= 0 ? namedIndex : 0;
        int listed = namedIndex >= 0 ? namedIndex : defaultIndex >= 0 ? defaultIndex : 0;
        SendDlgItemMessage(kPrinterList, CB_SETCURSEL, WPARAM(listed));
        CheckRadioButton(kDefaultPrinter, kSpecificPrinter,
                         useDefault ? kDefaultPrinter : kSpecificPrinter);
        // The caller's settings belong to the printer it named.
        if (namedIndex >= 0 && m_pd->hDevMode) {
            // Passed through the driver, which fills in its own current values around the
            // caller's. Stored before ShowPrinter, which would otherwise ask for the driver's
            // plain settings.
            CModeBytes given = ReadDevMode(m_pd->hDevMode);
            if (!given.empty())
                m_modes[namedIndex] = DriverMode(m_printers[size_t(namedIndex)], ModeOf(given));
        }
        ShowPrinter(start);
        return TRUE;
    }

    BOOL OnCommand(UINT id, UINT notifyCode) override {
        switch (id) {
        case kPrinterList:
            if (notifyCode == CBN_SELCHANGE) {
                // Picking from the list means a specific printer, so the radio button follows even
                // if the default was checked.
                CheckRadioButton(kDefaultPrinter, kSpecificPrinter, kSpecificPrinter);
                SwitchTo(SpecificIndex());
            }
            return TRUE;
        // The list keeps its selection while the default is in use, so "Specific printer" can
        // return to it.
        case kDefaultPrinter:
            if (notifyCode == BN_CLICKED && m_default)
                SwitchTo(IndexOf(*m_default));
            return TRUE;
        case kSpecificPrinter:
            if (notifyCode == BN_CLICKED)
                SwitchTo(SpecificIndex());
            return TRUE;
        case kOptions:
            if (notifyCode == BN_CLICKED)
                OnOptions();
            return TRUE;
        default:
            return CDialog::OnCommand(id, notifyCode);
        }
    }

    void OnOK() override {
        // No printer could be shown, so there is nothing to hand back and OK ends like Cancel.
        if (m_shown < 0) {
            EndDialog(IDCANCEL);
            return;
        }
        // The shown printer's block holds the values from when it was last read, so the controls
        // must be taken over before it is returned.
        ReadControls();
        bool isDefault = IsDlgButtonChecked(kDefaultPrinter) == BST_CHECKED;
        // If the names block cannot be made, the dialog stays open with the caller's handles
        // untouched.
        if (!ReturnChoice(m_pd, m_printers[size_t(m_shown)], isDefault, m_modes[m_shown]))
            return;
        EndDialog(IDOK);
    }

private:
    // The printer's place in the list; one the registry does not list (a queue that is
    // gone) is added, so that it can still be kept.
    int IndexOf(const CPrinterEntry& printer) {
        for (size_t i = 0; i < m_printers.size(); ++i) {
            if (SamePrinter(m_printers[i], printer))
                return int(i);
        }
        // Added at the end, so indexes given out before stay right. OnInitDialog makes these calls
        // before it fills the list, which keeps list positions equal to indexes here.
        m_printers.push_back(printer);
        return int(m_printers.size() - 1);
    }

    // Gives -1 when nothing is selected, which SwitchTo ignores.
    int SpecificIndex() { return int(SendDlgItemMessage(kPrinterList, CB_GETCURSEL)); }

    void SwitchTo(int index) {
        if (index < 0 || index == m_shown)
            return;
        // Must come before ShowPrinter, which moves m_shown and overwrites the controls: the other
        // way round, the old printer's edits would be lost.
        ReadControls();
        ShowPrinter(index);
    }

    // The orientation and paper of the printer shown, from its settings.
    void ShowPrinter(int index) {
        if (index < 0 || size_t(index) >= m_printers.size())
            return;
        m_shown = index;
        const CPrinterEntry& printer = m_printers[size_t(index)];
        // Asked once per printer. An empty answer is kept as well, so an unreachable printer is
        // not waited for again when the user comes back to it.
        if (!m_modes.count(index))
            m_modes[index] = DriverMode(printer, nullptr);
        DEVMODE* mode = ModeOf(m_modes[index]);
        CPrinterDriver* driver = FindPrinterDriver(printer.driver.c_str());
        // Cleared even when the driver cannot be asked, so that the last printer's papers do not
        // remain in the list.
        m_papers.clear();
        if (driver && mode)
            RunWithoutFreezing(
                [&] { m_papers = driver->Papers(printer.name.c_str(), printer.port.c_str()); });
        int chosen = -1;
        if (mode) {
            for (size_t i = 0; i < m_papers.size() && chosen < 0; ++i) {
                const CPaperChoice& paper = m_papers[i];
                // Custom papers can share one code, so their size has to match too. For settings
                // of 1000 by 2000, a custom entry of 1000 by 1500 is passed over and the next one
                // tried. Other codes match by number alone.
                bool custom = paper.code == DMPAPER_USER || paper.code == 0;
                if (paper.code == mode->dmPaperSize &&
                    (!custom ||
                     (paper.width == mode->dmPaperWidth && paper.length == mode->dmPaperLength)))
                    chosen = int(i);
            }
            if (chosen < 0) {
                // A paper of the settings that the list lacks stays choosable.
                std::string name = PaperName(mode->dmPaperSize);
                // A code without a name of its own is labelled by its size.
                if (name.empty())
                    name = CustomPaperName(mode->dmPaperWidth, mode->dmPaperLength);
                // Added to m_papers and not just to the box, so that ReadControls can turn the
                // list position back into a code and a size.
                m_papers.push_back(
                    {mode->dmPaperSize, mode->dmPaperWidth, mode->dmPaperLength, name});
                chosen = int(m_papers.size() - 1);
            }
        }
        SendDlgItemMessage(kPaperList, CB_RESETCONTENT);
        for (const CPaperChoice& paper : m_papers)
            SendDlgItemMessage(kPaperList, CB_ADDSTRING, 0, LPARAM(paper.name.c_str()));
        // Without settings chosen is still -1, which leaves the box with no selection.
        SendDlgItemMessage(kPaperList, CB_SETCURSEL, WPARAM(chosen));
        bool landscape = mode && mode->dmOrientation == DMORIENT_LANDSCAPE;
        CheckRadioButton(kPortrait, kLandscape, landscape ? kLandscape : kPortrait);
        // A printer whose driver gives no settings (a queue that cannot be reached) can
        // still be chosen; it has nothing else to set.
        for (int id : {kPortrait, kLandscape, kPaperList, kOptions})
            ::EnableWindow(GetDlgItem(id), mode != nullptr);
    }

    // Writes the controls into the shown printer's block. Does nothing while no printer is shown
    // or when its driver gave no settings.
    void ReadControls() {
        if (m_shown < 0)
            return;
        DEVMODE* mode = ModeOf(m_modes[m_shown]);
        if (!mode)
            return;
        mode->dmOrientation =
            IsDlgButtonChecked(kLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        LRESULT paper = SendDlgItemMessage(kPaperList, CB_GETCURSEL);
        // Without a selected paper the block keeps the paper it had.
        if (paper >= 0 && size_t(paper) < m_papers.size()) {
            const CPaperChoice& choice = m_papers[size_t(paper)];
            mode->dmPaperSize = choice.code;
            mode->dmPaperWidth = choice.width;
            mode->dmPaperLength = choice.length;
        }
    }

    void OnOptions() {
        if (m_shown < 0)
            return;
        // The options dialog sends this same block to the driver, so the orientation and paper on
        // screen must be in it before the resolution is merged.
        ReadControls();
        CPrinterOptionsDialog options(this, m_printers[size_t(m_shown)], &m_modes[m_shown]);
        options.DoModal();
    }

    PRINTDLG* m_pd;
    // Empty when neither the system nor WIN.INI names a printer; the default radio button is then
    // disabled.
    std::optional<CPrinterEntry> m_default;
    std::vector<CPrinterEntry> m_printers;
    std::map<int, CModeBytes> m_modes; // the settings of each printer looked at
    // The papers of the shown printer, in the order of the paper list.
    std::vector<CPaperChoice> m_papers;
    // Index into m_printers and key into m_modes; -1 until a printer is shown.
    int m_shown = -1;
};

} // namespace

HGLOBAL CreateDevNames(const std::string& driver, const std::string& device,
                       const std::string& port, BOOL isDefault) {
    // The 3 is for the terminators. With a header of 8 bytes, "PSCRIPT", "Laser" and "LPT1:" start
    // at 8, 16 and 22 and end at 28, which is 8 + 7 + 5 + 5 + 3.
    size_t total = sizeof(DEVNAMES) + driver.size() + device.size() + port.size() + 3;
    // The offsets are WORDs, so a longer block could not be described.
    if (total > 0xFFFF)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, DWORD(total));
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    // GlobalFree returns null on success, which doubles as the failure result here.
    if (!bytes)
        return GlobalFree(block);
    DEVNAMES names;
    names.wDriverOffset = WORD(sizeof(DEVNAMES));
    names.wDeviceOffset = WORD(names.wDriverOffset + driver.size() + 1);
    names.wOutputOffset = WORD(names.wDeviceOffset + device.size() + 1);
    names.wDefault = isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(bytes, &names, sizeof names);
    std::memcpy(bytes + names.wDriverOffset, driver.c_str(), driver.size() + 1);
    std::memcpy(bytes + names.wDeviceOffset, device.c_str(), device.size() + 1);
    std::memcpy(bytes + names.wOutputOffset, port.c_str(), port.size() + 1);
    GlobalUnlock(block);
    return block;
}

BOOL ReadDevNames(HGLOBAL block, std::string* driver, std::string* device, std::string* port,
                  BOOL* isDefault) {
    DWORD size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return FALSE;
    // Zeroed, so that a block too short for the header has defined offsets, which are then
    // refused.
    DEVNAMES names{};
    if (size >= sizeof(DEVNAMES))
        std::memcpy(&names, bytes, sizeof names);
    auto at = [&](WORD offset, std::string* text) {
        // An offset must lie behind the header and inside the block: in a block of 28 bytes, 28 is
        // already refused.
        if (size < sizeof(DEVNAMES) || offset < sizeof(DEVNAMES) || offset >= size)
            return false;
        // A terminator has to follow within the block, since assign reads up to it and would
        // otherwise run past the end.
        if (!std::memchr(bytes + offset, '\0', size - offset))
            return false;
        text->assign(bytes + offset);
        return true;
    };
    // Collected in locals, so the caller's strings change only when all three are good. The block
    // stays locked until they are copied.
    std::string d, n, p;
    bool whole =
        at(names.wDriverOffset, &d) && at(names.wDeviceOffset, &n) && at(names.wOutputOffset, &p);
    GlobalUnlock(block);
    if (!whole)
        return FALSE;
    *driver = d;
    *device = n;
    *port = p;
    if (isDefault)
        *isDefault = (names.wDefault & DN_DEFAULTPRN) ? TRUE : FALSE;
    return TRUE;
}

BOOL PrintDlg(PRINTDLG* pd) {
    // Cleared first, so that after a plain Cancel the caller finds 0 and can tell it from a
    // failure.
    SetCommDlgError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
        SetCommDlgError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (pd->Flags & PD_RETURNDEFAULT) {
        // Both handles must be null here, since this form creates the blocks itself.
        if (pd->hDevNames || pd->hDevMode) {
            SetCommDlgError(PDERR_RETDEFFAILURE);
            return FALSE;
        }
        std::optional<CPrinterEntry> printer = DefaultPrinter();
        if (!printer) {
            SetCommDlgError(PDERR_NODEFAULTPRN);
            return FALSE;
        }
        // Succeeds with a null hDevMode when the driver gives no settings.
        return ReturnChoice(pd, *printer, true, DriverMode(*printer, nullptr)) ? TRUE : FALSE;
    }
    // Needed before DoModal, which finds the dialog by its template number.
    RegisterOwnTemplates();
    CPrintSetupDialog dialog(pd);
    int result = dialog.DoModal();
    // A -1 means the dialog could not be made. Cancel also returns FALSE but sets no error.
    if (result == -1)
        SetCommDlgError(CDERR_NOTEMPLATE);
    return result == IDOK ? TRUE : FALSE;
}
