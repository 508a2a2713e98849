/*
 * Exercises named print setups as they are stored in an INI profile: saving, loading, listing,
 * deleting and choosing the start-up one. A setup lives in two places, an empty-valued key in
 * [Settings] that lists it and a section named after it with a leading underscore that holds its
 * fields. The tests go mostly through g_appProfile, whose file is quorvel.ini in the temporary
 * directory of the fixture. Some save through CPrintSetup and read back, others write the file by
 * hand and load it. One forks a second process to observe a save halfway through.
 */
#include "settings/NamedSetups.h"
#include "platform/core/PrivateProfile.h"
#include "settings/PrintSetup.h"
#include "settings/Profile.h"
#include "tests/settings/SetupTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using setuptest::ExpectSameSetup;
using setuptest::FillOddSetup;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempWindowsDir;
using testsupport::WriteFile;

// The order counts as much as the content, since the tests compare this list with GetKeys as whole
// vectors. Its size, 29, also serves as the measure of a complete section in the stop-and-kill
// test. A key added to Save has to be added here at the same place.
const std::vector<std::string> kSetupKeys = {
    "Printer.Default",      "Printer.Name",      "Printer.Driver",      "Printer.Port",
    "Printer.Landscape",    "Printer.PaperSize", "Printer.PaperLength", "Printer.PaperWidth",
    "Font.Family",          "Sheet.PagesWide",   "Sheet.PagesHigh",     "Sheet.HMargin",
    "Sheet.VMargin",        "Sheet.HOffset",     "Sheet.VOffset",       "Sheet.HGutter",
    "Sheet.VGutter",        "Page.CharsPerLine", "Page.LinesPerPage",   "Page.TabSize",
    "Page.Header",          "Page.LineNumbers",  "Page.FrameHeader",    "Page.FramePage",
    "Page.HexDump",         "Page.UseFileTime",  "Page.XlateOemToAnsi", "Page.Highlight",
    "Page.HighlightColour",
};

// A new CPrintSetup takes its printer from win.ini, so the fixture writes that file before a test
// builds one. Googletest makes a fresh fixture for each test, so no profile carries over from one
// to the next.
class NamedSetupsTest : public testing::Test {
protected:
    void SetUp() override {
        // The value splits at its commas into name, driver and port. The exact file text expected
        // further down contains these three parts.
        WriteFile(m_dir.File("win.ini"), "[windows]\ndevice=System Printer,SYSDRV,LPT1:\n");
    }
    std::string AppFile() const { return m_dir.File("quorvel.ini"); }
    // Every section's keys and values, in file order, read back through the profile.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>>
    Contents(const std::vector<std::string>& sections) const {
        std::map<std::string, std::vector<std::pair<std::string, std::string>>> contents;
        for (const std::string& section : sections) {
            // Indexing creates the entry even for a section without keys. A section that has
            // vanished therefore compares as an empty list against a filled one, and the
            // difference shows.
            auto& entries = contents[section];
            auto keys = g_appProfile.GetKeys(section.c_str());
            // The fallback "(absent)" makes a key that is listed but cannot be read stand out from
            // one whose value is empty.
            for (const std::string& key : *keys)
                entries.emplace_back(
                    key, g_appProfile.GetString(section.c_str(), key.c_str(), "(absent)"));
        }
        return contents;
    }
    TempWindowsDir m_dir;
};

TEST_F(NamedSetupsTest, WithoutAProfileTheStartupSetupIsTheDefaults) {
    EXPECT_EQ(GetStartupSetupName(g_appProfile), "Default Settings");
    auto names = GetSetupNames(g_appProfile);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->empty());

    CPrintSetup defaults;
    CPrintSetup setup;
    setup.Load(g_appProfile, GetStartupSetupName(g_appProfile));
    // Load takes over the name it was given even when there is no such section, so the expected
    // setup needs that name as well. The remaining fields are those of a newly built setup.
    defaults.SetupName = "Default Settings";
    ExpectSameSetup(setup, defaults);
    // Reading start-up name, list and setup must not create the profile as a side effect.
    EXPECT_FALSE(FileExists(AppFile()));
}

TEST_F(NamedSetupsTest, WithoutASystemPrinterTheStartupSetupFollowsTheDefault) {
    WriteFile(m_dir.File("win.ini"), "[windows]\n");
    CPrintSetup setup;
    setup.Load(g_appProfile, GetStartupSetupName(g_appProfile));
    EXPECT_EQ(setup.SetupName, "Default Settings");
    // With no device line the new setup has an empty printer name. Load then finds neither a
    // stored nor a current printer and switches the record to following the default, even though
    // there is no default printer to name.
    EXPECT_EQ(setup.Printer.Default, 1);
    EXPECT_EQ(setup.Printer.Name, "");
}

TEST_F(NamedSetupsTest, SaveListsTheNameAndWritesTheKeysInOrder) {
    CPrintSetup setup;
    setup.Save(g_appProfile, "Office");
    EXPECT_EQ(setup.SetupName, "Office");
    EXPECT_EQ(*g_appProfile.GetKeys("Settings"), std::vector<std::string>{"Office"});
    EXPECT_EQ(*g_appProfile.GetKeys("_Office"), kSetupKeys);
    // A second save under the same name has to overwrite the values in place. Appending would
    // double the key list, and a different order would fail the vector comparison.
    setup.Save(g_appProfile, "Office");
    EXPECT_EQ(*g_appProfile.GetKeys("_Office"), kSetupKeys);

    // The full text fixes the format: an empty value after the listed name, a blank line between
    // the sections, yes and no for flags, plain decimals for numbers. The values are the
    // constructor's defaults plus the printer that SetUp put in win.ini.
    std::string expected = "[Settings]\nOffice=\n\n[_Office]\n"
                           "Printer.Default=no\nPrinter.Name=System Printer\n"
                           "Printer.Driver=SYSDRV\nPrinter.Port=LPT1:\nPrinter.Landscape=yes\n"
                           "Printer.PaperSize=0\nPrinter.PaperLength=0\nPrinter.PaperWidth=0\n"
                           "Font.Family=Courier New\nSheet.PagesWide=2\nSheet.PagesHigh=1\n"
                           "Sheet.HMargin=25\nSheet.VMargin=25\nSheet.HOffset=0\n"
                           "Sheet.VOffset=0\nSheet.HGutter=25\nSheet.VGutter=25\n"
                           "Page.CharsPerLine=80\nPage.LinesPerPage=66\nPage.TabSize=8\n"
                           "Page.Header=yes\nPage.LineNumbers=no\nPage.FrameHeader=no\n"
                           "Page.FramePage=no\nPage.HexDump=no\nPage.UseFileTime=yes\n"
                           "Page.XlateOemToAnsi=yes\nPage.Highlight=no\n"
                           "Page.HighlightColour=no\n";
    EXPECT_EQ(ReadFile(AppFile()), expected);
}

TEST_F(NamedSetupsTest, LoadAfterSaveReproducesEveryField) {
    CPrintSetup saved;
    FillOddSetup(saved);
    // With the flag set, loading would take the system printer in place of the stored one and the
    // three strings below would not be tested.
    saved.Printer.Default = 0;
    // Commas are harmless here because name, driver and port each have their own key, unlike in
    // the device line of win.ini. The blank before DRV is there to be lost.
    saved.Printer.SetDevice("Odd, Printer", " DRV", "/out/dir, with comma");
    saved.Family = "  Spaced Family";
    // The ends of the int16_t range, -32768 here and 32767 below, show that sign and width survive
    // the trip through text.
    saved.HOffset = -32768;
    saved.VOffset = -1;
    saved.HGutter = 32767;
    saved.Save(g_appProfile, "Odd One");

    CPrintSetup loaded;
    loaded.Load(g_appProfile, "Odd One");
    saved.Family = "Spaced Family"; // blanks around a value are not kept
    saved.Printer.Driver = "DRV";
    ExpectSameSetup(loaded, saved);
    EXPECT_EQ(loaded.SetupName, "Odd One");
}

TEST_F(NamedSetupsTest, NonZeroFlagsAreSavedAsYesAndLoadAsOne) {
    CPrintSetup saved;
    // The profile tells only zero from non-zero. So 5, -1 and 2 are all written as yes, and each
    // reads back as 1 rather than as its old number.
    saved.Header = 5;
    saved.LineNumbers = -1;
    saved.Printer.Landscape = 2;
    saved.Save(g_appProfile, "Flags");
    EXPECT_EQ(g_appProfile.GetString("_Flags", "Page.LineNumbers", ""), "yes");
    CPrintSetup loaded;
    loaded.Load(g_appProfile, "Flags");
    EXPECT_EQ(loaded.Header, 1);
    EXPECT_EQ(loaded.LineNumbers, 1);
    EXPECT_EQ(loaded.Printer.Landscape, 1);
}

TEST_F(NamedSetupsTest, LoadOfAPartialSectionChangesOnlyItsFields) {
    WriteFile(AppFile(), "[_Partial]\nSheet.HOffset=-5\nPage.Header=no\nFont.Family=Arial\n"
                         "Page.TabSize=junk\n");
    CPrintSetup before;
    FillOddSetup(before);
    before.Printer.Default = 0;
    // The stored value is no, so the field has to start at 1 for the load to change something
    // visible.
    before.Header = 1;
    CPrintSetup setup;
    // From here on the two setups part: this one is loaded over, while the other is edited by hand
    // into the expected result.
    setup = before;

    setup.Load(g_appProfile, "Partial");
    before.SetupName = "Partial";
    before.HOffset = -5;
    before.Header = 0;
    before.Family = "Arial";
    before.TabSize = 0; // text that is no number reads as 0
    ExpectSameSetup(setup, before);
}

// A key missing from the section leaves its field as it was, key by key: loading never
// puts a default in place of a key that is not there.
TEST_F(NamedSetupsTest, LoadOfASectionWithoutAKeyLeavesThatFieldAlone) {
    using CField = int16_t CPrintSetup::*;
    // Pairs each key with a pointer to the member it fills, so one loop can drop the keys in turn.
    // Font.Family fills a string and cannot share the int16_t member type; it gets its own check
    // at the end.
    const std::pair<const char*, CField> numbers[] = {
        {"Sheet.PagesWide", &CPrintSetup::PagesWide},
        {"Sheet.PagesHigh", &CPrintSetup::PagesHigh},
        {"Sheet.HMargin", &CPrintSetup::HMargin},
        {"Sheet.VMargin", &CPrintSetup::VMargin},
        {"Sheet.HOffset", &CPrintSetup::HOffset},
        {"Sheet.VOffset", &CPrintSetup::VOffset},
        {"Sheet.HGutter", &CPrintSetup::HGutter},
        {"Sheet.VGutter", &CPrintSetup::VGutter},
        {"Page.CharsPerLine", &CPrintSetup::CharsPerLine},
        {"Page.LinesPerPage", &CPrintSetup::LinesPerPage},
        {"Page.TabSize", &CPrintSetup::TabSize},
        {"Page.Header", &CPrintSetup::Header},
        {"Page.LineNumbers", &CPrintSetup::LineNumbers},
        {"Page.FrameHeader", &CPrintSetup::FrameHeader},
        {"Page.FramePage", &CPrintSetup::FramePage},
        {"Page.HexDump", &CPrintSetup::HexDump},
        {"Page.UseFileTime", &CPrintSetup::UseFileTime},
        {"Page.XlateOemToAnsi", &CPrintSetup::XlateOemToAnsi},
    };
    // The setup loaded over, and what is stored: every value away from both the defaults
    // and the other's (flags the other way round).
    CPrintSetup over;
    FillOddSetup(over);
    over.Printer.Default = 0;
    CPrintSetup stored;
    stored = over;
    stored.SetupName = "Stored";
    stored.Family = "Stored Family";
    // Adding 2 moves every number away from the one in the setup loaded over, so a wrongly kept or
    // wrongly loaded field is noticed. The sum is computed as int, hence the cast back.
    for (const auto& [key, field] : numbers)
        stored.*field = int16_t(over.*field + 2);
    // The +2 above is not enough for flags. A flag of 1 would become 3, be saved as yes and load
    // as 1 again, the same as before. Flipping between 0 and 1 makes the two setups really differ.
    for (CField flag : {&CPrintSetup::Header, &CPrintSetup::LineNumbers, &CPrintSetup::FrameHeader,
                        &CPrintSetup::FramePage, &CPrintSetup::HexDump, &CPrintSetup::UseFileTime,
                        &CPrintSetup::XlateOemToAnsi})
        stored.*flag = over.*flag ? 0 : 1;

    // Each call saves the whole setup again, which puts back the key that the previous call
    // deleted, so exactly one key is missing at a time. The target starts as a copy of the setup
    // loaded over, so a field that was left alone shows its value.
    auto expectLoadWithout = [&](const char* key, const CPrintSetup& expected) {
        SCOPED_TRACE(key);
        stored.Save(g_appProfile, "Stored");
        g_appProfile.DeleteKey("_Stored", key);
        CPrintSetup loaded;
        loaded = over;
        loaded.Load(g_appProfile, "Stored");
        ExpectSameSetup(loaded, expected);
    };
    for (const auto& [key, field] : numbers) {
        CPrintSetup expected;
        expected = stored;
        // Just the field whose key is missing keeps the value it had before loading; the others
        // come from the profile.
        expected.*field = over.*field;
        expectLoadWithout(key, expected);
    }
    CPrintSetup expected;
    expected = stored;
    expected.Family = over.Family;
    expectLoadWithout("Font.Family", expected);
}

TEST_F(NamedSetupsTest, LoadDoesNotConsultTheList) {
    // The [Settings] section exists but is empty, so the value 4 can come only from the setup's
    // own section.
    WriteFile(AppFile(), "[Settings]\n[_Unlisted]\nSheet.PagesWide=4\n");
    CPrintSetup setup;
    setup.Load(g_appProfile, "Unlisted");
    EXPECT_EQ(setup.PagesWide, 4);
}

TEST_F(NamedSetupsTest, DeleteSetupRemovesItsSectionAndListEntryAndNothingElse) {
    // Names chosen to collide with the file's structure. Some equal existing sections or keys,
    // others hold characters with a meaning in an INI file: brackets, an equals sign, a semicolon,
    // a line break. The underscore prefix is what keeps a setup called Settings, stored in
    // [_Settings], apart from the list itself. Save's result is not checked, because the file must
    // come out unharmed whether or not a name can be stored.
    const std::string names[] = {"Office",   "Settings",  "Quorvel",   "FileTypes", "Setup",
                                 " Spaced ", "a]b",       "[draft]",   "",          "_",
                                 "x=y",      "; comment", "Two\nLines"};
    const std::string base = "; kept comment\n"
                             "[Settings]\nKeep=\nOther=\n"
                             "[Quorvel]\nSetup=Keep\nLineNumberFmt=%4d \n"
                             "[FileTypes]\nText=*.txt\n"
                             "[_Keep]\nSheet.PagesWide=3\n"
                             "[_Other]\nPage.Header=no\n";
    const std::vector<std::string> sections = {"Settings", "Quorvel", "FileTypes", "_Keep",
                                               "_Other"};
    for (const std::string& name : names) {
        SCOPED_TRACE("name \"" + name + "\"");
        // Starting from the same text for every name keeps damage done by one name from being
        // blamed on the next.
        WriteFile(AppFile(), base);
        auto before = Contents(sections);
        CPrintSetup setup;
        setup.Save(g_appProfile, name);
        DeleteSetup(g_appProfile, name);
        EXPECT_FALSE(IsSetupListed(g_appProfile, name));
        // A section that does not exist gives an empty key list, not a null one, so the result can
        // be dereferenced directly.
        EXPECT_TRUE(g_appProfile.GetKeys(SetupSection(name).c_str())->empty());
        EXPECT_EQ(Contents(sections), before);
        // The comment line is not a key and so is invisible to Contents. Searching backwards from
        // position 0 can match only at the very start, which makes this a starts-with test.
        EXPECT_EQ(ReadFile(AppFile()).rfind("; kept comment\n", 0), 0u);
    }
}

// The point of a profile rewrite at which the saver below stops itself, and after how
// many earlier saves.
const char* g_stopPoint = "";
// Counts down by one each time the chosen point is passed, and the process stops on the pass that
// finds it at zero.
int g_stopAfter = 0;

// The name is compared first, so passes through other points leave the counter alone. With the
// counter at 3, the first three saves find 3, 2 and 1 and go on, and the fourth finds 0 and stops.
// SIGSTOP cannot be caught or ignored, so the process freezes right at that point with the files
// as they are.
void StopAtPoint(const char* point) {
    if (std::strcmp(point, g_stopPoint) == 0 && g_stopAfter-- == 0)
        raise(SIGSTOP);
}

TEST_F(NamedSetupsTest, ASaveStoppedOrKilledAtAnyPointLeavesEveryListedSetupWhole) {
    // A process that saves setup after setup, each under a new name, stops itself at a
    // named point of one save; the profile is read while it stands there, and again once it
    // has been killed there.
    for (const char* point : {"created", "written", "renamed"}) {
        for (int earlier : {0, 3}) {
            SCOPED_TRACE(std::string(point) + " after " + std::to_string(earlier) + " saves");
            WriteFile(AppFile(), "[Quorvel]\nSetup=Keep\n");
            // Both globals must be set before the fork, since the child works on its own copy of
            // them. Its countdown does not reach the parent, which sets them afresh every round.
            g_stopPoint = point;
            g_stopAfter = earlier;
            pid_t saver = fork();
            ASSERT_GE(saver, 0);
            if (saver == 0) {
                // Installed in the child alone, so the parent's own save at the end of the round
                // runs through without stopping.
                SetProfileWritePointHook(&StopAtPoint);
                CPrintSetup setup;
                for (int i = 0; i < 100; ++i) {
                    // The number of the save doubles as a field value, so the parent can tell that
                    // each section holds the data belonging to its name.
                    setup.TabSize = int16_t(i);
                    setup.Save(g_appProfile, "Setup " + std::to_string(i));
                }
                // Plain exit or a return would run exit handlers or carry on with the test in the
                // child. _exit ends the copy at once, and the status makes the parent's stopped
                // check fail.
                _exit(1); // the point was never reached
            }
            int status = 0;
            // WUNTRACED makes the call return for a stopped child too. Without it the parent would
            // wait for an end that never comes.
            ASSERT_EQ(waitpid(saver, &status, WUNTRACED), saver);
            ASSERT_TRUE(WIFSTOPPED(status));
            // The stopped save is listed once its file has replaced the old one.
            const size_t listed = size_t(earlier) + (std::strcmp(point, "renamed") == 0);
            // The same checks run twice: first while the saver stands still in the middle of its
            // write, then after it is gone. SIGKILL takes effect on a stopped process, and the
            // second wait reaps it.
            for (bool killed : {false, true}) {
                SCOPED_TRACE(killed ? "killed" : "stopped");
                if (killed) {
                    kill(saver, SIGKILL);
                    ASSERT_EQ(waitpid(saver, &status, 0), saver);
                }
                auto names = GetSetupNames(g_appProfile);
                ASSERT_EQ(names->size(), listed);
                for (size_t i = 0; i < listed; ++i) {
                    const std::string name = "Setup " + std::to_string(i);
                    EXPECT_EQ((*names)[i], name);
                    // The number of keys shows that the section is complete, and the tab size
                    // checked below shows that it is the right one.
                    EXPECT_EQ(g_appProfile.GetKeys(SetupSection(name).c_str())->size(),
                              kSetupKeys.size())
                        << name;
                    CPrintSetup loaded;
                    loaded.Load(g_appProfile, name);
                    EXPECT_EQ(loaded.TabSize, int16_t(i)) << name;
                }
                EXPECT_EQ(g_appProfile.GetString("Quorvel", "Setup", ""), "Keep");
            }
            // The next save removes whatever temporary file the killed one left.
            CPrintSetup().Save(g_appProfile, "After");
            EXPECT_TRUE(IsSetupListed(g_appProfile, "After"));
            for (const std::string& file : testsupport::ListDir(m_dir.Path()))
                EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
        }
    }
}

TEST_F(NamedSetupsTest, ASetupWithAValueThatCannotBeStoredIsNotSavedAtAll) {
    WriteFile(AppFile(), "[Settings]\nOld=\n");
    const std::string before = ReadFile(AppFile());
    CPrintSetup setup;
    setup.Printer.Default = 0;
    // The profile holds one value per line, so a line break inside a value cannot be written.
    setup.Printer.Port = "/home/ann/Two\nLines";
    EXPECT_EQ(setup.Save(g_appProfile, "Broken"), FALSE);
    EXPECT_EQ(g_appProfile.WriteError(), EINVAL);
    // The comparison covers the whole file. Neither the list entry nor the keys that come before
    // the bad port may have been written.
    EXPECT_EQ(ReadFile(AppFile()), before);
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Broken"));
    setup.Printer.Port = "/home/ann";
    EXPECT_EQ(setup.Save(g_appProfile, "Mended"), TRUE);
    // A successful save resets the error, so the code left by the failed one does not linger.
    EXPECT_EQ(g_appProfile.WriteError(), 0);
}

TEST_F(NamedSetupsTest, ASaveIntoAFolderThatIsAFileFailsAndSaysWhy) {
    // A regular file where the path needs a directory makes the system report ENOTDIR, whatever
    // rights the test runs with.
    WriteFile(m_dir.File("blocked"), "a file, not a folder");
    CProfile profile(m_dir.File("blocked/quorvel.ini"));
    CPrintSetup setup;
    EXPECT_EQ(setup.Save(profile, "Office"), FALSE);
    EXPECT_EQ(profile.WriteError(), ENOTDIR);
    EXPECT_EQ(SetStartupSetupName(profile, "Office"), FALSE);
    EXPECT_EQ(profile.WriteError(), ENOTDIR);
    // After the failures the profile still points at its own path, and the application's profile
    // has not been redirected either.
    EXPECT_EQ(profile.Path(), m_dir.File("blocked/quorvel.ini"));
    EXPECT_EQ(g_appProfile.Path(), AppFile());
}

// The profile keeps no blanks around names: the list key and the section name agree, and
// the setup takes the name it was saved under.
TEST_F(NamedSetupsTest, BlanksAroundANameAreLeftOutOfTheListAndTheSectionAlike) {
    CPrintSetup setup;
    setup.TabSize = 3;
    // One blank in front and two behind. Save strips them before it builds the list key and the
    // section name, and it puts the stripped name into the setup.
    EXPECT_EQ(setup.Save(g_appProfile, " Brouillon  "), TRUE);
    EXPECT_EQ(setup.SetupName, "Brouillon");
    EXPECT_EQ(*GetSetupNames(g_appProfile), std::vector<std::string>{"Brouillon"});
    const std::string text = ReadFile(AppFile());
    EXPECT_NE(text.find("[_Brouillon]\n"), std::string::npos) << text;
    CPrintSetup loaded;
    // Load and DeleteSetup strip the name in the same way, a tab included, so a caller may pass
    // either spelling.
    loaded.Load(g_appProfile, "Brouillon\t");
    EXPECT_EQ(loaded.SetupName, "Brouillon");
    EXPECT_EQ(loaded.TabSize, 3);
    DeleteSetup(g_appProfile, "Brouillon ");
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Brouillon"));
    EXPECT_TRUE(g_appProfile.GetKeys("_Brouillon")->empty());
    // Blanks inside the name stay as they are: both between the words are kept, and just the
    // trailing one goes.
    EXPECT_EQ(StoredSetupName("Two  words "), "Two  words");
}

TEST_F(NamedSetupsTest, IsSetupListedFollowsSaveDeleteAndEdits) {
    CPrintSetup setup;
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Office"));
    setup.Save(g_appProfile, "Office");
    EXPECT_TRUE(IsSetupListed(g_appProfile, "Office"));
    // Lookup ignores case, so OFFICE finds the entry saved as Office.
    EXPECT_TRUE(IsSetupListed(g_appProfile, "OFFICE"));
    DeleteSetup(g_appProfile, "Office");
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Office"));

    setup.Save(g_appProfile, "Edited");
    g_appProfile.WriteString("Settings", "Edited", "something");
    // Being listed takes a key with an empty value. Once the entry has text the name no longer
    // counts, although its key is still there.
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Edited"));
    // The sentinel is an ordinary value too.
    g_appProfile.WriteString("Settings", "Edited", "nope");
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Edited"));
}

TEST_F(NamedSetupsTest, SetupNamesAreListedInProfileOrder) {
    CPrintSetup setup;
    for (const char* name : {"Zeta", "Alpha", "Mid"})
        setup.Save(g_appProfile, name);
    // Saving a listed setup again must leave its entry where it is. Alpha stays second, neither
    // moved to the end nor sorted to the front.
    setup.Save(g_appProfile, "Alpha");
    EXPECT_EQ(*GetSetupNames(g_appProfile), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
}

TEST_F(NamedSetupsTest, StartupSetupNameIsStoredUnderQuorvel) {
    SetStartupSetupName(g_appProfile, "Office");
    EXPECT_EQ(GetStartupSetupName(g_appProfile), "Office");
    // Choosing a start-up setup writes this one key. It neither lists a setup called Office nor
    // creates a section for it.
    EXPECT_EQ(ReadFile(AppFile()), "[Quorvel]\nSetup=Office\n");
    // A deleted setup stays the start-up name; loading it keeps the defaults.
    DeleteSetup(g_appProfile, "Office");
    EXPECT_EQ(GetStartupSetupName(g_appProfile), "Office");
}

TEST(SetupSectionTest, IsTheNameAfterAnUnderscore) {
    EXPECT_EQ(SetupSection("Default Settings"), "_Default Settings");
    EXPECT_EQ(SetupSection(""), "_");
    // The prefix is added even when the name already has one. That keeps x in _x and _x in __x, so
    // two different names do not share a section.
    EXPECT_EQ(SetupSection("_x"), "__x");
}

} // namespace
