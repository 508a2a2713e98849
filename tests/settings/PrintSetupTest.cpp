/*
 * Exercises the print setup and its printer record in memory, and the printer's share of a profile
 * section. The system printer comes from the device line in win.ini, and the tests vary whether
 * that line, or the whole file, exists. A second theme is the device-mode block owned by the
 * printer record: it belongs to one printer, so naming a printer, copying a setup or loading a
 * section drops it. The second fixture builds on the first by fixing a system printer and adding a
 * profile to load from and save to.
 */
#include "settings/PrintSetup.h"
#include "settings/Profile.h"
#include "tests/settings/SetupTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using setuptest::ExpectSameSetup;
using setuptest::FillOddSetup;
using setuptest::MakeBlock;
using testsupport::TempWindowsDir;
using testsupport::WriteFile;

class PrintSetupTest : public testing::Test {
protected:
    // Must be called before a CPrintSetup is built, because the constructor reads the device line.
    // It replaces win.ini as a whole.
    void SetDevice(const std::string& device) const {
        WriteFile(m_dir.File("win.ini"), "[windows]\ndevice=" + device + "\n");
    }
    TempWindowsDir m_dir;
};

TEST_F(PrintSetupTest, NewSetupHasTheDefaultsAndNamesTheSystemPrinter) {
    SetDevice("Laser Jet,HPPCL,LPT1:");
    CPrintSetup setup;
    EXPECT_EQ(setup.SetupName, "");
    EXPECT_EQ(setup.Family, "Courier New");
    // The printer is copied from the system default but recorded as a fixed choice. The setup does
    // not follow later changes of the default printer.
    EXPECT_EQ(setup.Printer.Default, 0);
    EXPECT_EQ(setup.Printer.Name, "Laser Jet");
    EXPECT_EQ(setup.Printer.Driver, "HPPCL");
    EXPECT_EQ(setup.Printer.Port, "LPT1:");
    EXPECT_EQ(setup.Printer.Landscape, 1);
    EXPECT_EQ(setup.Printer.PaperSize, 0);
    EXPECT_EQ(setup.Printer.PaperLength, 0);
    EXPECT_EQ(setup.Printer.PaperWidth, 0);
    EXPECT_FALSE(setup.Printer.DevMode);
    // Gathers the numeric fields so that one loop can compare them. The order must match the
    // expected list below: index 4, for instance, is the tab size, 8. A failure reports this
    // index.
    const int16_t values[] = {
        setup.PagesWide,   setup.PagesHigh,      setup.CharsPerLine, setup.LinesPerPage,
        setup.TabSize,     setup.HMargin,        setup.VMargin,      setup.HOffset,
        setup.VOffset,     setup.HGutter,        setup.VGutter,      setup.Header,
        setup.LineNumbers, setup.FrameHeader,    setup.FramePage,    setup.HexDump,
        setup.UseFileTime, setup.XlateOemToAnsi, setup.Highlight,    setup.HighlightColour};
    const int16_t expected[] = {2, 1, 80, 66, 8, 25, 25, 0, 0, 25, 25, 1, 0, 0, 0, 0, 1, 1, 0, 0};
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(values[i], expected[i]) << "value " << i;
}

TEST_F(PrintSetupTest, NewSetupWithoutADeviceLineHasNoPrinter) {
    // Here win.ini exists but names no device, which leaves the printer empty. The next test has
    // no win.ini at all and gets a different result.
    WriteFile(m_dir.File("win.ini"), "[windows]\n");
    CPrintSetup setup;
    EXPECT_EQ(setup.Printer.Name, "");
    EXPECT_EQ(setup.Printer.Driver, "");
    EXPECT_EQ(setup.Printer.Port, "");
    EXPECT_EQ(setup.Printer.Default, 0);
    EXPECT_EQ(setup.Printer.Landscape, 1);
}

TEST_F(PrintSetupTest, NewSetupOnAFirstRunNamesThePdfPrinter) {
    // No win.ini has been written in this test. The setup then names the PDF printer, whose port
    // is a folder below the temporary directory instead of a device name.
    CPrintSetup setup;
    EXPECT_EQ(setup.Printer.Name, "PDF File");
    EXPECT_EQ(setup.Printer.Driver, "PDF");
    EXPECT_EQ(setup.Printer.Port, m_dir.Path() + "/Documents/Quorvel");
}

TEST_F(PrintSetupTest, LoadDefaultPrinterSplitsTheDeviceLineKeepingBlanks) {
    // The line is cut at its first two commas and the rest goes to the port unchanged. This gives
    // "My Printer ", " PSCRIPT " and " LPT1: , extra", with blanks and the third comma kept.
    SetDevice("My Printer , PSCRIPT , LPT1: , extra");
    // Run with the flag both off and on, to show that loading the default printer does not touch
    // it.
    for (BOOL isDefault : {BOOL(0), BOOL(1)}) {
        CPrinterInfo printer;
        printer.Default = isDefault;
        // A block left over from the previous printer, which must be gone after the new one is
        // named.
        printer.DevMode = MakeBlock(DMORIENT_PORTRAIT);
        EXPECT_EQ(printer.LoadDefaultPrinter(), 1);
        EXPECT_EQ(printer.Name, "My Printer ");
        EXPECT_EQ(printer.Driver, " PSCRIPT ");
        EXPECT_EQ(printer.Port, " LPT1: , extra");
        EXPECT_FALSE(printer.DevMode);
        EXPECT_EQ(printer.Default, isDefault);
    }
}

TEST_F(PrintSetupTest, LoadDefaultPrinterWithFewerCommasLeavesTheMissingPartsEmpty) {
    // There is no port column, since none of these lines reaches a second comma and the port is
    // expected to be empty throughout.
    struct Case {
        const char* device;
        const char* name;
        const char* driver;
    };
    const Case cases[] = {
        {"Solo", "Solo", ""},
        {"Solo,", "Solo", ""},
        {"Solo,DRIVER", "Solo", "DRIVER"},
        {",DRIVER", "", "DRIVER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SetDevice(c.device);
        CPrinterInfo printer;
        // An old value shows that a missing part is cleared rather than left over from the
        // previous printer.
        printer.Port = "old port";
        printer.DevMode = MakeBlock(DMORIENT_PORTRAIT);
        // Even ",DRIVER", which yields an empty name, counts as a device. The next test shows that
        // an empty line does not.
        EXPECT_EQ(printer.LoadDefaultPrinter(), 1);
        EXPECT_EQ(printer.Name, c.name);
        EXPECT_EQ(printer.Driver, c.driver);
        EXPECT_EQ(printer.Port, "");
        EXPECT_FALSE(printer.DevMode);
    }
}

TEST_F(PrintSetupTest, LoadDefaultPrinterWithoutADeviceChangesNothing) {
    // An empty value is treated as no device: the call returns 0 before it touches the record.
    WriteFile(m_dir.File("win.ini"), "[windows]\ndevice=\n");
    CPrinterInfo printer;
    printer.SetDevice("Kept", "KEPT", "LPT2:");
    printer.DevMode = MakeBlock(DMORIENT_LANDSCAPE);
    DEVMODE* block = printer.DevMode.get();
    EXPECT_EQ(printer.LoadDefaultPrinter(), 0);
    EXPECT_EQ(printer.Name, "Kept");
    EXPECT_EQ(printer.Driver, "KEPT");
    EXPECT_EQ(printer.Port, "LPT2:");
    // The same pointer means the block was left in place, not released and replaced by an equal
    // one.
    EXPECT_EQ(printer.DevMode.get(), block);
}

TEST_F(PrintSetupTest, CopyTakesEveryFieldButTheBlock) {
    SetDevice("Laser,PSCRIPT,LPT1:");
    CPrintSetup source;
    FillOddSetup(source);
    source.Printer.DevMode = MakeBlock(DMORIENT_PORTRAIT);
    DEVMODE* sourceBlock = source.Printer.DevMode.get();
    CPrintSetup target;
    // The target's own block is released (a leak shows under the sanitizer run).
    target.Printer.DevMode = MakeBlock(DMORIENT_LANDSCAPE);

    // Assignment gives the target no block at all, neither the source's nor its old one. The
    // source keeps sole ownership, so the two setups cannot release the same memory. The result is
    // the target itself, which allows chained assignments.
    CPrintSetup& result = (target = source);
    EXPECT_EQ(&result, &target);
    ExpectSameSetup(target, source);
    EXPECT_FALSE(target.Printer.DevMode);
    EXPECT_EQ(source.Printer.DevMode.get(), sourceBlock);
    EXPECT_EQ(sourceBlock->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(source.SetupName, "Source");
}

TEST_F(PrintSetupTest, SelfAssignmentKeepsTheBlock) {
    SetDevice("Laser,PSCRIPT,LPT1:");
    CPrintSetup setup;
    setup.Printer.DevMode = MakeBlock(DMORIENT_LANDSCAPE);
    DEVMODE* block = setup.Printer.DevMode.get();
    CPrintSetup& alias = setup;
    setup = alias;
    // Assignment normally empties the target's block. When source and target are the same object
    // that would destroy the setup's own block, so this case has to change nothing.
    EXPECT_EQ(setup.Printer.DevMode.get(), block);
    EXPECT_EQ(setup.Printer.Name, "Laser");
}

TEST_F(PrintSetupTest, SetDeviceNamesAnotherPrinterAndDropsTheBlock) {
    CPrinterInfo printer;
    printer.Default = 1;
    printer.DevMode = MakeBlock(DMORIENT_PORTRAIT);
    EXPECT_EQ(printer.SetDevice("Other", "OTHER", "COM1:"), 1);
    EXPECT_EQ(printer.Name, "Other");
    EXPECT_EQ(printer.Driver, "OTHER");
    EXPECT_EQ(printer.Port, "COM1:");
    // SetDevice changes name, driver and port but not the flag. A caller that wants a fixed
    // printer has to clear it separately.
    EXPECT_EQ(printer.Default, 1);
    EXPECT_FALSE(printer.DevMode);
}

TEST_F(PrintSetupTest, DescriptionNamesPrinterAndPortInParenthesesForTheDefault) {
    CPrinterInfo printer;
    printer.SetDevice("Laser", "PSCRIPT", "LPT1:");
    EXPECT_EQ(printer.Description(), "Laser on LPT1:");
    printer.Default = 1;
    // The flag alone adds the parentheses; the text inside is the same.
    EXPECT_EQ(printer.Description(), "(Laser on LPT1:)");
}

// ----- the printer part in a setup's section --------------------------------------------

class PrinterProfileTest : public PrintSetupTest {
protected:
    // Every test below has this system printer, so a result of "System Printer" shows that the
    // default was taken and not a stored or earlier name.
    void SetUp() override { SetDevice("System Printer,SYSDRV,LPT1:"); }
    // Writes the whole profile file, so [_Test] is its one section.
    void SetSection(const std::string& lines) const {
        WriteFile(m_dir.File("quorvel.ini"), "[_Test]\n" + lines);
    }
    // A bare file name is looked up in the temporary Windows directory. The base class creates
    // that directory before this member is built.
    CProfile m_profile{"quorvel.ini"};
};

TEST_F(PrinterProfileTest, DefaultYesTakesTheSystemPrinterOverTheStoredOne) {
    SetSection("Printer.Default=yes\nPrinter.Name=Stored\nPrinter.Driver=STORED\n"
               "Printer.Port=COM2:\nPrinter.Landscape=no\nPrinter.PaperSize=9\n");
    CPrinterInfo printer;
    printer.Landscape = 1;
    EXPECT_EQ(printer.Load(m_profile, "_Test"), 1);
    EXPECT_EQ(printer.Default, 1);
    EXPECT_EQ(printer.Name, "System Printer");
    EXPECT_EQ(printer.Driver, "SYSDRV");
    EXPECT_EQ(printer.Port, "LPT1:");
    // Only the printer's identity comes from the system. Orientation and paper size are still read
    // from the section, here no and 9.
    EXPECT_EQ(printer.Landscape, 0);
    EXPECT_EQ(printer.PaperSize, 9);
}

TEST_F(PrinterProfileTest, NoPrinterKeysOnAnUnnamedRecordTakesTheDefaultPrinter) {
    SetSection("Font.Family=Arial\n");
    CPrinterInfo printer;
    // A bare CPrinterInfo has no name, unlike the printer inside a new CPrintSetup. With nothing
    // stored and nothing named, Load falls back to the default printer and sets the flag.
    EXPECT_EQ(printer.Load(m_profile, "_Test"), 1);
    EXPECT_EQ(printer.Default, 1);
    EXPECT_EQ(printer.Name, "System Printer");
    EXPECT_EQ(printer.Port, "LPT1:");
}

TEST_F(PrinterProfileTest, NoPrinterKeysOnANamedRecordKeepsItsPrinter) {
    SetSection("Font.Family=Arial\n");
    CPrinterInfo printer;
    printer.SetDevice("Mine", "MINE", "COM1:");
    printer.Landscape = 1;
    printer.PaperWidth = 2100;
    printer.DevMode = MakeBlock(DMORIENT_LANDSCAPE);
    EXPECT_EQ(printer.Load(m_profile, "_Test"), 1);
    EXPECT_EQ(printer.Default, 0);
    EXPECT_EQ(printer.Name, "Mine");
    EXPECT_EQ(printer.Driver, "MINE");
    EXPECT_EQ(printer.Port, "COM1:");
    EXPECT_EQ(printer.Landscape, 1);
    EXPECT_EQ(printer.PaperWidth, 2100);
    // The block is dropped even though the printer stays the same, so it has to be fetched again
    // after a load.
    EXPECT_FALSE(printer.DevMode);
}

TEST_F(PrinterProfileTest, AnEmptyStoredNameTakesTheDefaultPrinter) {
    // An empty name outweighs everything else here: the explicit no, the stored driver and port,
    // and the printer already in the record.
    SetSection("Printer.Default=no\nPrinter.Name=\nPrinter.Driver=X\nPrinter.Port=Y\n");
    CPrinterInfo printer;
    printer.SetDevice("Mine", "MINE", "COM1:");
    printer.Load(m_profile, "_Test");
    EXPECT_EQ(printer.Default, 1);
    EXPECT_EQ(printer.Name, "System Printer");
    EXPECT_EQ(printer.Driver, "SYSDRV");
}

TEST_F(PrinterProfileTest, SaveThenLoadGivesBackThePrinter) {
    CPrinterInfo saved;
    // Commas in name and port survive because each part has its own key and is not split again on
    // loading.
    saved.SetDevice("Office Laser, 2nd floor", "PSCRIPT", "/tmp/out dir,x");
    saved.Landscape = 1;
    saved.PaperSize = DMPAPER_USER;
    // A negative length and, below, the largest int16_t check that the paper values are stored as
    // signed 16-bit numbers.
    saved.PaperLength = -1;
    saved.PaperWidth = 32767;
    saved.Save(m_profile, "_Saved");
    CPrinterInfo loaded;
    loaded.Load(m_profile, "_Saved");
    EXPECT_EQ(loaded.Default, 0);
    EXPECT_EQ(loaded.Name, saved.Name);
    EXPECT_EQ(loaded.Driver, saved.Driver);
    EXPECT_EQ(loaded.Port, saved.Port);
    EXPECT_EQ(loaded.Landscape, 1);
    EXPECT_EQ(loaded.PaperSize, DMPAPER_USER);
    EXPECT_EQ(loaded.PaperLength, -1);
    EXPECT_EQ(loaded.PaperWidth, 32767);
}

} // namespace
