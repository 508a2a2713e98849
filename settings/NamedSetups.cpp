#include "settings/NamedSetups.h"

#include "platform/core/PrivateProfile.h"

#include "settings/PrintSetup.h"
#include "settings/Profile.h"

namespace {

constexpr const char* kListSection = "Settings";

const char* YesNo(BOOL flag) {
    return flag ? "yes" : "no";
}

} // namespace

std::string SetupSection(const std::string& name) {
    return "_" + name;
}

std::string StoredSetupName(const std::string& name) {
    return ProfileName(name);
}

void CPrintSetup::Load(CProfile& profile, const std::string& typed) {
    std::string name = StoredSetupName(typed);
    std::string section = SetupSection(name);
    const char* s = section.c_str();
    SetupName = name;
    Printer.Load(profile, section);
    Family = profile.GetString(s, "Font.Family", Family.c_str());
    PagesWide = profile.GetInt(s, "Sheet.PagesWide", PagesWide);
    PagesHigh = profile.GetInt(s, "Sheet.PagesHigh", PagesHigh);
    HMargin = profile.GetInt(s, "Sheet.HMargin", HMargin);
    VMargin = profile.GetInt(s, "Sheet.VMargin", VMargin);
    HOffset = profile.GetInt(s, "Sheet.HOffset", HOffset);
    VOffset = profile.GetInt(s, "Sheet.VOffset", VOffset);
    HGutter = profile.GetInt(s, "Sheet.HGutter", HGutter);
    VGutter = profile.GetInt(s, "Sheet.VGutter", VGutter);
    CharsPerLine = profile.GetInt(s, "Page.CharsPerLine", CharsPerLine);
    LinesPerPage = profile.GetInt(s, "Page.LinesPerPage", LinesPerPage);
    TabSize = profile.GetInt(s, "Page.TabSize", TabSize);
    Header = profile.GetBool(s, "Page.Header", Header);
    LineNumbers = profile.GetBool(s, "Page.LineNumbers", LineNumbers);
    FrameHeader = profile.GetBool(s, "Page.FrameHeader", FrameHeader);
    FramePage = profile.GetBool(s, "Page.FramePage", FramePage);
    HexDump = profile.GetBool(s, "Page.HexDump", HexDump);
    UseFileTime = profile.GetBool(s, "Page.UseFileTime", UseFileTime);
    XlateOemToAnsi = profile.GetBool(s, "Page.XlateOemToAnsi", XlateOemToAnsi);
    Highlight = profile.GetBool(s, "Page.Highlight", Highlight);
    HighlightColour = profile.GetBool(s, "Page.HighlightColour", HighlightColour);
}

BOOL CPrintSetup::Save(CProfile& profile, const std::string& typed) {
    std::string name = StoredSetupName(typed);
    std::string section = SetupSection(name);
    const char* s = section.c_str();
    SetupName = name;
    // One rewrite of the file for the whole setup, so that it is never listed half saved.
    profile.BeginBatch();
    profile.WriteString(kListSection, name.c_str(), "");
    Printer.Save(profile, section);
    profile.WriteString(s, "Font.Family", Family.c_str());
    profile.WriteInt(s, "Sheet.PagesWide", PagesWide, "%d");
    profile.WriteInt(s, "Sheet.PagesHigh", PagesHigh, "%d");
    profile.WriteInt(s, "Sheet.HMargin", HMargin, "%d");
    profile.WriteInt(s, "Sheet.VMargin", VMargin, "%d");
    profile.WriteInt(s, "Sheet.HOffset", HOffset, "%d");
    profile.WriteInt(s, "Sheet.VOffset", VOffset, "%d");
    profile.WriteInt(s, "Sheet.HGutter", HGutter, "%d");
    profile.WriteInt(s, "Sheet.VGutter", VGutter, "%d");
    profile.WriteInt(s, "Page.CharsPerLine", CharsPerLine, "%d");
    profile.WriteInt(s, "Page.LinesPerPage", LinesPerPage, "%d");
    profile.WriteInt(s, "Page.TabSize", TabSize, "%d");
    profile.WriteString(s, "Page.Header", YesNo(Header));
    profile.WriteString(s, "Page.LineNumbers", YesNo(LineNumbers));
    profile.WriteString(s, "Page.FrameHeader", YesNo(FrameHeader));
    profile.WriteString(s, "Page.FramePage", YesNo(FramePage));
    profile.WriteString(s, "Page.HexDump", YesNo(HexDump));
    profile.WriteString(s, "Page.UseFileTime", YesNo(UseFileTime));
    profile.WriteString(s, "Page.XlateOemToAnsi", YesNo(XlateOemToAnsi));
    profile.WriteString(s, "Page.Highlight", YesNo(Highlight));
    profile.WriteString(s, "Page.HighlightColour", YesNo(HighlightColour));
    return profile.EndBatch();
}

std::unique_ptr<std::vector<std::string>> GetSetupNames(CProfile& profile) {
    return profile.GetKeys(kListSection);
}

BOOL DeleteSetup(CProfile& profile, const std::string& name) {
    profile.BeginBatch();
    profile.DeleteKey(SetupSection(StoredSetupName(name)).c_str(), nullptr);
    profile.DeleteKey(kListSection, name.c_str());
    return profile.EndBatch();
}

bool IsSetupListed(CProfile& profile, const std::string& name) {
    return profile.GetString(kListSection, name.c_str(), "nope").empty();
}

std::string GetStartupSetupName(CProfile& profile) {
    return profile.GetString("Quorvel", "Setup", "Default Settings");
}

BOOL SetStartupSetupName(CProfile& profile, const std::string& name) {
    return profile.WriteString("Quorvel", "Setup", StoredSetupName(name).c_str());
}
