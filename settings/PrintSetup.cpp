/*
 * Holds the print settings in memory and moves them to and from a named section of the profile. A
 * new CPrintSetup starts with the default printer and built-in values; Load then replaces what the
 * section holds, and Save writes the whole record in one batch. The printer part loads and saves
 * itself within the same section, while the page and sheet numbers go through one table that both
 * directions share. Assignment copies the settings but leaves the DevMode block behind.
 */
#include "settings/PrintSetup.h"

#include "platform/ui/App.h"

#include "settings/NamedSetups.h"
#include "settings/Profile.h"

namespace {

// A number of a setup as it is stored: flags as "yes" / "no", other numbers in decimal.
struct CSetupKey {
    const char* key;
    // A pointer to member, so that Load and Save reach the field of whichever setup they run on. A
    // new number needs just one row in the table to be both read and written.
    int16_t CPrintSetup::*field;
    bool flag;
};

// Every number of a setup, in the order in which Save writes them; the printer's own
// keys and the family come before them.
constexpr CSetupKey kSetupKeys[] = {
    {"Sheet.PagesWide", &CPrintSetup::PagesWide, false},
    {"Sheet.PagesHigh", &CPrintSetup::PagesHigh, false},
    {"Sheet.HMargin", &CPrintSetup::HMargin, false},
    {"Sheet.VMargin", &CPrintSetup::VMargin, false},
    {"Sheet.HOffset", &CPrintSetup::HOffset, false},
    {"Sheet.VOffset", &CPrintSetup::VOffset, false},
    {"Sheet.HGutter", &CPrintSetup::HGutter, false},
    {"Sheet.VGutter", &CPrintSetup::VGutter, false},
    {"Page.CharsPerLine", &CPrintSetup::CharsPerLine, false},
    {"Page.LinesPerPage", &CPrintSetup::LinesPerPage, false},
    {"Page.TabSize", &CPrintSetup::TabSize, false},
    {"Page.Header", &CPrintSetup::Header, true},
    {"Page.LineNumbers", &CPrintSetup::LineNumbers, true},
    {"Page.FrameHeader", &CPrintSetup::FrameHeader, true},
    {"Page.FramePage", &CPrintSetup::FramePage, true},
    {"Page.HexDump", &CPrintSetup::HexDump, true},
    {"Page.UseFileTime", &CPrintSetup::UseFileTime, true},
    {"Page.XlateOemToAnsi", &CPrintSetup::XlateOemToAnsi, true},
    {"Page.Highlight", &CPrintSetup::Highlight, true},
    {"Page.HighlightColour", &CPrintSetup::HighlightColour, true},
};

const char* YesNo(BOOL flag) {
    return flag ? "yes" : "no";
}

} // namespace

// Copies member by member, so a new member has to be added here or the target silently keeps its
// old value.
CPrinterInfo& CPrinterInfo::operator=(const CPrinterInfo& source) {
    // The block belongs to one record only; a copy obtains its own when it needs one.
    if (this == &source)
        return *this;
    Default = source.Default;
    Name = source.Name;
    Driver = source.Driver;
    Port = source.Port;
    Landscape = source.Landscape;
    PaperSize = source.PaperSize;
    PaperLength = source.PaperLength;
    PaperWidth = source.PaperWidth;
    Copies = source.Copies;
    Duplex = source.Duplex;
    DevMode.reset();
    return *this;
}

// Returns 0 and leaves the record as it was when no default printer is found. Default is not
// touched; setting it is up to the caller.
BOOL CPrinterInfo::LoadDefaultPrinter() {
    // The system's default printer as lp finds it, looked up each time; WIN.INI's device
    // line stands for it when the system names none. A print server that must be asked
    // is asked without freezing the windows.
    std::string device = SystemDefaultDeviceWithoutFreezing();
    if (device.empty())
        device = g_systemProfile.GetString("windows", "device", "");
    if (device.empty())
        return 0;
    // name,driver,port; with fewer commas the missing parts stay empty, and a printer
    // without a driver fails to open later.
    size_t first = device.find(',');
    if (first == std::string::npos) {
        Name = device;
        Driver.clear();
        Port.clear();
    } else {
        Name = device.substr(0, first);
        size_t second = device.find(',', first + 1);
        if (second == std::string::npos) {
            Driver = device.substr(first + 1);
            Port.clear();
        } else {
            // For "Laser,PSCRIPT,LPT1:" first is 5 and second is 13, so the driver is the 13 - 5 -
            // 1 = 7 characters from 6 on, and the port is all that follows 13, further commas
            // included.
            Driver = device.substr(first + 1, second - first - 1);
            Port = device.substr(second + 1);
        }
    }
    // The block held settings for the printer that was named before, so it must not outlive the
    // change.
    DevMode.reset();
    return 1;
}

BOOL CPrinterInfo::SetDevice(const std::string& name, const std::string& driver,
                             const std::string& port) {
    Name = name;
    Driver = driver;
    Port = port;
    DevMode.reset();
    return 1;
}

// The record's present values serve as the defaults, so a key missing from the section changes
// nothing.
BOOL CPrinterInfo::Load(CProfile& profile, const std::string& section) {
    const char* s = section.c_str();
    Default = profile.GetBool(s, "Printer.Default", Default);
    if (Default) {
        LoadDefaultPrinter();
    } else {
        std::string name = profile.GetString(s, "Printer.Name", Name.c_str());
        std::string driver = profile.GetString(s, "Printer.Driver", Driver.c_str());
        std::string port = profile.GetString(s, "Printer.Port", Port.c_str());
        SetDevice(name, driver, port);
        // Neither the section nor the record named a printer, so the setup follows the system's
        // default from now on.
        if (Name.empty()) {
            LoadDefaultPrinter();
            Default = 1;
        }
    }
    // Orientation and paper are read for the default printer too, since they belong to the setup
    // and not to the device.
    Landscape = profile.GetBool(s, "Printer.Landscape", Landscape);
    PaperSize = profile.GetInt(s, "Printer.PaperSize", PaperSize);
    PaperLength = profile.GetInt(s, "Printer.PaperLength", PaperLength);
    PaperWidth = profile.GetInt(s, "Printer.PaperWidth", PaperWidth);
    return 1;
}

// Copies and Duplex are not written. The results of the single writes are not looked at;
// CPrintSetup::Save reports the outcome of the batch around them.
void CPrinterInfo::Save(CProfile& profile, const std::string& section) const {
    const char* s = section.c_str();
    profile.WriteString(s, "Printer.Default", Default ? "yes" : "no");
    profile.WriteString(s, "Printer.Name", Name.c_str());
    profile.WriteString(s, "Printer.Driver", Driver.c_str());
    profile.WriteString(s, "Printer.Port", Port.c_str());
    profile.WriteString(s, "Printer.Landscape", Landscape ? "yes" : "no");
    profile.WriteInt(s, "Printer.PaperSize", PaperSize, "%d");
    profile.WriteInt(s, "Printer.PaperLength", PaperLength, "%d");
    profile.WriteInt(s, "Printer.PaperWidth", PaperWidth, "%d");
}

// Gives "Laser on LPT1:" for a chosen printer and "(Laser on LPT1:)" for the system's default.
std::string CPrinterInfo::Description() const {
    std::string text = Name + " on " + Port;
    return Default ? "(" + text + ")" : text;
}

// These values also stand in for missing keys when a new record is loaded.
CPrintSetup::CPrintSetup() {
    Printer.LoadDefaultPrinter();
    Family = "Courier New";
    PagesWide = 2;
    PagesHigh = 1;
    Printer.Landscape = 1;
    CharsPerLine = 80;
    LinesPerPage = 66;
    TabSize = 8;
    HMargin = 25;
    VMargin = 25;
    HOffset = 0;
    VOffset = 0;
    HGutter = 25;
    VGutter = 25;
    Header = 1;
    LineNumbers = 0;
    FrameHeader = 0;
    FramePage = 0;
    HexDump = 0;
    UseFileTime = 1;
    XlateOemToAnsi = 1;
    Highlight = 0;
    HighlightColour = 0;
}

CPrintSetup& CPrintSetup::operator=(const CPrintSetup& source) {
    if (this == &source)
        return *this;
    SetupName = source.SetupName;
    Family = source.Family;
    // Runs CPrinterInfo's own assignment, which drops this record's DevMode block.
    Printer = source.Printer;
    PagesWide = source.PagesWide;
    PagesHigh = source.PagesHigh;
    CharsPerLine = source.CharsPerLine;
    LinesPerPage = source.LinesPerPage;
    TabSize = source.TabSize;
    HMargin = source.HMargin;
    VMargin = source.VMargin;
    HOffset = source.HOffset;
    VOffset = source.VOffset;
    HGutter = source.HGutter;
    VGutter = source.VGutter;
    Header = source.Header;
    LineNumbers = source.LineNumbers;
    FrameHeader = source.FrameHeader;
    FramePage = source.FramePage;
    HexDump = source.HexDump;
    UseFileTime = source.UseFileTime;
    XlateOemToAnsi = source.XlateOemToAnsi;
    Highlight = source.Highlight;
    HighlightColour = source.HighlightColour;
    // Copied here, but it has no row in kSetupKeys, so Save does not store it.
    HighlightLanguage = source.HighlightLanguage;
    return *this;
}

// Does not check that the setup exists: an unknown name loads as the values already held, under
// the new name.
void CPrintSetup::Load(CProfile& profile, const std::string& typed) {
    SetupName = StoredSetupName(typed);
    const std::string section = SetupSection(SetupName);
    const char* s = section.c_str();
    Printer.Load(profile, section);
    Family = profile.GetString(s, "Font.Family", Family.c_str());
    for (const CSetupKey& key : kSetupKeys) {
        int16_t& value = this->*key.field;
        // With no Page.TabSize in the section, a fresh record keeps 8 and one that held 4 keeps 4.
        value = key.flag ? profile.GetBool(s, key.key, value) : profile.GetInt(s, key.key, value);
    }
}

// SetupName takes the stored form of the name even if the write then fails.
BOOL CPrintSetup::Save(CProfile& profile, const std::string& typed) {
    SetupName = StoredSetupName(typed);
    const std::string section = SetupSection(SetupName);
    const char* s = section.c_str();
    // One rewrite of the file for the whole setup, so that it is never listed half saved.
    profile.BeginBatch();
    // The empty value is what IsSetupListed looks for.
    profile.WriteString(kSetupListSection, SetupName.c_str(), "");
    Printer.Save(profile, section);
    profile.WriteString(s, "Font.Family", Family.c_str());
    for (const CSetupKey& key : kSetupKeys) {
        const int16_t value = this->*key.field;
        if (key.flag)
            profile.WriteString(s, key.key, YesNo(value));
        else
            profile.WriteInt(s, key.key, value, "%d");
    }
    return profile.EndBatch();
}
