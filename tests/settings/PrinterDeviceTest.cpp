// The device side of a setup's printer: the driver's device-mode data through the driver
// modules, orientation and paper written into it, and printer and information contexts
// made from it, all on the real PDF driver.
#include "engine/PrintDevice.h"
#include "platform/print/DevMode.h"
#include "platform/print/Gdi.h"
#include "settings/PrintSetup.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/settings/SetupTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A DEVMODE is followed in memory by the driver's private data, so sizeof would miss its tail. The
// length comes from the two size fields, which means the argument must refer to a block allocated
// at that full size and not to a plain DEVMODE copy.
std::vector<unsigned char> BytesOf(const DEVMODE& block) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    return std::vector<unsigned char>(bytes, bytes + block.dmSize + block.dmDriverExtra);
}

class PrinterDeviceTest : public testing::Test {
protected:
    // For the PDF driver the port is the output folder. It is only named here, not created, and
    // one test relies on its absence.
    PrinterDeviceTest() { m_printer.SetDevice("Office PDF", "PDF", m_home.File("out")); }

    testsupport::TempWindowsDir m_home;
    CPrinterInfo m_printer;
};

} // namespace

TEST_F(PrinterDeviceTest, UnusableDriverGivesTwoAndKeepsThePreviousBlock) {
    // An empty name, an unknown one, and one with a file extension: the driver goes by its bare
    // name, so "PDF.drv" is as unusable as the others.
    for (const char* driver : {"", "NOSUCH", "PDF.drv"}) {
        SCOPED_TRACE(driver);
        m_printer.Driver = driver;
        m_printer.DevMode = setuptest::MakeBlock(DMORIENT_LANDSCAPE);
        DEVMODE* previous = m_printer.DevMode.get();
        // The mark shows up an overwrite of the old block's contents, which comparing pointers
        // alone would miss.
        std::strcpy(previous->dmDeviceName, "previous");
        EXPECT_EQ(m_printer.GetDeviceMode(), 2);
        ASSERT_EQ(m_printer.DevMode.get(), previous);
        EXPECT_STREQ(m_printer.DevMode->dmDeviceName, "previous");

        // The second round starts without a block, and the failure must not leave an empty or
        // half-filled one behind.
        m_printer.DevMode.reset();
        EXPECT_EQ(m_printer.GetDeviceMode(), 2);
        EXPECT_FALSE(m_printer.DevMode);
    }
}

TEST_F(PrinterDeviceTest, DriverBlockReplacesThePreviousOneWithOrientationAndPaperApplied) {
    // Portrait and a marked name, so that anything carried over from this block would show in the
    // checks below.
    m_printer.DevMode = setuptest::MakeBlock(DMORIENT_PORTRAIT);
    std::strcpy(m_printer.DevMode->dmDeviceName, "previous");
    m_printer.Landscape = 1;
    m_printer.PaperSize = DMPAPER_A4;
    m_printer.PaperLength = 2000;
    m_printer.PaperWidth = 1500;

    ASSERT_EQ(m_printer.GetDeviceMode(), 1);
    ASSERT_TRUE(m_printer.DevMode);
    const DEVMODE& mode = *m_printer.DevMode;
    EXPECT_STREQ(mode.dmDeviceName, "Office PDF");
    EXPECT_EQ(mode.dmSize, sizeof(DEVMODE));
    // The driver does add private data, so the byte comparisons here cover more than the public
    // structure.
    EXPECT_GT(mode.dmDriverExtra, 0);
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(mode.dmPaperLength, 2000);
    EXPECT_EQ(mode.dmPaperWidth, 1500);

    // Zero paper values keep what the driver wrote; only the orientation is the setup's.
    std::vector<unsigned char> driverBlock = printtest::DriverBlock("PDF", "Office PDF");
    ASSERT_FALSE(driverBlock.empty());
    m_printer.Landscape = 0;
    // The next call fetches a new block, so the 2000 and 1500 set earlier must not reappear in it.
    m_printer.PaperSize = m_printer.PaperLength = m_printer.PaperWidth = 0;
    ASSERT_EQ(m_printer.GetDeviceMode(), 1);
    // Orientation has no value that means "keep the driver's", so it is written every time. The
    // reference block gets the same portrait setting before the two are compared byte for byte.
    printtest::AsDevMode(driverBlock)->dmOrientation = DMORIENT_PORTRAIT;
    EXPECT_EQ(BytesOf(*m_printer.DevMode), driverBlock);
}

TEST_F(PrinterDeviceTest, PrepareWithPortraitAndNoPaperValuesChangesOnlyTheOrientation) {
    m_printer.Landscape = 1;
    ASSERT_EQ(m_printer.GetDeviceMode(), 1);
    ASSERT_EQ(m_printer.DevMode->dmOrientation, DMORIENT_LANDSCAPE);
    std::vector<unsigned char> before = BytesOf(*m_printer.DevMode);
    DEVMODE* block = m_printer.DevMode.get();

    m_printer.Landscape = 0;
    m_printer.PrepareDevMode();
    ASSERT_EQ(m_printer.DevMode.get(), block); // the block is kept, not fetched again
    std::vector<unsigned char> after = BytesOf(*m_printer.DevMode);
    EXPECT_EQ(m_printer.DevMode->dmOrientation, DMORIENT_PORTRAIT);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // True for the two bytes of dmOrientation, a range that includes its start and excludes
        // its end. All other bytes, the driver's private ones included, must be unchanged.
        bool orientation = i >= offsetof(DEVMODE, dmOrientation) &&
                           i < offsetof(DEVMODE, dmOrientation) + sizeof(int16_t);
        if (!orientation) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

TEST_F(PrinterDeviceTest, PrepareObtainsTheBlockOnlyFromAUsableDriver) {
    m_printer.PaperSize = DMPAPER_LEGAL;
    // No block has been fetched yet, so PrepareDevMode obtains one from the driver before writing
    // the paper size into it.
    m_printer.PrepareDevMode();
    ASSERT_TRUE(m_printer.DevMode);
    EXPECT_EQ(m_printer.DevMode->dmPaperSize, DMPAPER_LEGAL);

    CPrinterInfo unknown;
    unknown.SetDevice("Nowhere", "NOSUCH", "LPT1:");
    unknown.PrepareDevMode();
    // With an unknown driver there is nothing to fetch, and the record simply stays without a
    // block.
    EXPECT_FALSE(unknown.DevMode);
}

TEST_F(PrinterDeviceTest, PrinterContextPrintsOnThePaperAndOrientationOfTheSetup) {
    m_printer.PaperSize = DMPAPER_A4;
    for (BOOL landscape : {0, 1}) {
        SCOPED_TRACE(landscape);
        m_printer.Landscape = landscape;
        CPrintDevice device;
        ASSERT_TRUE(m_printer.CreatePrinterDC(device));
        ASSERT_TRUE(device.IsOpen());
        int16_t width = device.GetDeviceCaps(HORZRES);
        int16_t height = device.GetDeviceCaps(VERTRES);
        EXPECT_EQ(landscape ? width > height : width < height, true) << width << " x " << height;

        // The document title loses its "Quorvel: " part in the file name: "Quorvel: tall.txt" is
        // printed to out/tall.txt.pdf.
        const std::string name = landscape ? "wide.txt" : "tall.txt";
        ASSERT_GT(device.StartDoc("Quorvel: " + name), 0);
        device.StartPage();
        ASSERT_GT(device.EndPage(), 0);
        // The page size is read from the finished file, so the document has to be ended first.
        ASSERT_GT(device.EndDoc(), 0);
        // A4 is 210 by 297 mm. At 72 points to 25.4 mm that gives 595.3 by 841.9, and landscape
        // swaps the two. The tolerance of one point allows for rounding in the driver.
        double pointsWide = 0, pointsHigh = 0;
        ASSERT_TRUE(
            printtest::PdfPageSize(m_home.File("out/" + name + ".pdf"), &pointsWide, &pointsHigh));
        // A4 is 595 by 842 points.
        EXPECT_NEAR(landscape ? pointsHigh : pointsWide, 595.3, 1);
        EXPECT_NEAR(landscape ? pointsWide : pointsHigh, 841.9, 1);
    }
}

TEST_F(PrinterDeviceTest, InformationContextAnswersMetricsAndPrintsNothing) {
    m_printer.Landscape = 1;
    m_printer.PaperSize = DMPAPER_LETTER;
    CPrintDevice device;
    ASSERT_TRUE(m_printer.CreatePrinterIC(device));
    EXPECT_GT(device.GetDeviceCaps(HORZRES), device.GetDeviceCaps(VERTRES));
    EXPECT_GT(device.GetDeviceCaps(LOGPIXELSX), 0);
    // An information context answers questions about the device but refuses a document, which
    // StartDoc reports with a negative result.
    EXPECT_LT(device.StartDoc("Quorvel: nothing.txt"), 0);
    // Not even the output folder has been created.
    EXPECT_FALSE(testsupport::FileExists(m_home.File("out")));
}

TEST_F(PrinterDeviceTest, NoContextForAnUnknownDriverAndNothingAttached) {
    CPrintDevice device;
    // Starts with a working context, so the failing calls below have something to lose.
    ASSERT_TRUE(m_printer.CreatePrinterIC(device));
    HDC kept = device.Handle();

    CPrinterInfo unknown;
    unknown.SetDevice("Nowhere", "NOSUCH", "LPT1:");
    EXPECT_FALSE(unknown.CreatePrinterDC(device));
    EXPECT_FALSE(unknown.CreatePrinterIC(device));
    // A failed attempt leaves the device with the context it had; it is neither closed nor
    // replaced.
    EXPECT_EQ(device.Handle(), kept);

    CPrintDevice empty;
    EXPECT_FALSE(unknown.CreatePrinterDC(empty));
    EXPECT_FALSE(empty.IsOpen());
}
