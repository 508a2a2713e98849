// Driver modules, device-mode data and device metrics of the PDF and PostScript drivers,
// and the context state and rectangle arithmetic of the device-context functions.
#include "platform/print/Gdi.h"
#include "platform/print/Module.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/Paper.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace printtest;

namespace {

const char* const g_drivers[] = {"PDF", "PSCRIPT"};

// The driver name doubles as the device name, so settings stored for a differently named device do
// not come into play. With the default empty port no output directory is given, which suits tests
// that only measure.
CDc MakeDc(const char* driver, std::vector<unsigned char>& block, const std::string& port = "") {
    return CDc(CreateDC(driver, driver, port.c_str(), AsDevMode(block)));
}

// Paper and orientation as the program's printer setup writes them into a block.
void SetPaper(std::vector<unsigned char>& block, int16_t orientation, int16_t paper,
              int16_t length = 0, int16_t width = 0) {
    // Length and width default to 0, which clears values left by an earlier call, so the size of
    // the paper code applies again. dmFields is not touched: the values count because the driver's
    // own block already names these fields.
    DEVMODE* mode = AsDevMode(block);
    mode->dmOrientation = orientation;
    mode->dmPaperSize = paper;
    mode->dmPaperLength = length;
    mode->dmPaperWidth = width;
}

} // namespace

// --- driver modules ------------------------------------------------------------------

TEST(DriverModule, LoadsTheBuiltInDriversByModuleNameInAnyCase) {
    for (const char* name : {"PDF.drv", "pdf.DRV", "PSCRIPT.drv", "PScript.Drv"}) {
        HINSTANCE module = LoadLibrary(name);
        // Module handles follow the 16-bit Windows convention: values up to 32 are error codes, so
        // success has to be tested as greater than 32 and not as non-zero.
        EXPECT_GT(module, 32u) << name;
        EXPECT_NE(GetProcAddress(module, "ExtDeviceMode"), nullptr) << name;
        // A loaded driver can still lack an entry point, so callers have to test the pointer they
        // get for null.
        EXPECT_EQ(GetProcAddress(module, "DeviceCapabilities"), nullptr) << name;
        FreeLibrary(module);
    }
    // The entry point takes no driver name, so the two drivers need functions of their own: the
    // address alone decides whose settings are answered.
    EXPECT_NE(GetProcAddress(LoadLibrary("PDF.drv"), "ExtDeviceMode"),
              GetProcAddress(LoadLibrary("PSCRIPT.drv"), "ExtDeviceMode"));
}

TEST(DriverModule, UnknownAndEmptyNamesFailAsAModuleThatCannotBeLoaded) {
    // Near misses of a valid name: "PDF" lacks the extension, ".drv" lacks the name, and
    // "xPDF.drv" ends correctly but starts wrongly. The whole name has to match, apart from case.
    for (const char* name : {"", "NOSUCH.drv", "PDF", "PDF.dll", ".drv", "xPDF.drv"}) {
        HINSTANCE module = LoadLibrary(name);
        EXPECT_LE(module, 32u) << '"' << name << '"';
        EXPECT_EQ(GetProcAddress(module, "ExtDeviceMode"), nullptr) << name;
    }
    EXPECT_LE(LoadLibrary(nullptr), 32u);
    // Neither 0 nor 1000 came from LoadLibrary, so looking up a handle has to cope with arbitrary
    // numbers and answer null.
    EXPECT_EQ(GetProcAddress(0, "ExtDeviceMode"), nullptr);
    EXPECT_EQ(GetProcAddress(1000, "ExtDeviceMode"), nullptr);
}

TEST(DriverModule, ContextsNeedAKnownDriver) {
    testsupport::TempWindowsDir home;
    // Contexts take the bare driver name while LoadLibrary wants it with ".drv". "PDF.drv"
    // therefore fails here, just as "PDF" fails there.
    for (const char* driver : {"", "NOSUCH", "PDF.drv"}) {
        EXPECT_EQ(CreateDC(driver, "x", home.Path().c_str(), nullptr), nullptr) << driver;
        EXPECT_EQ(CreateIC(driver, "x", home.Path().c_str(), nullptr), nullptr) << driver;
    }
    EXPECT_EQ(CreateDC(nullptr, "x", home.Path().c_str(), nullptr), nullptr);
    CDc lower(CreateDC("pdf", "x", home.Path().c_str(), nullptr));
    EXPECT_NE(lower, nullptr);
}

// --- device-mode data ----------------------------------------------------------------

TEST(ExtDeviceMode, AnswersItsSizeThenCopiesItsData) {
    // The expectation of DMPAPER_A4 further down rests on this setting, so it has to be made
    // before the driver is asked for its data.
    CPaperEnvironment paper("a4");
    for (const char* driver : g_drivers) {
        SCOPED_TRACE(driver);
        HINSTANCE module = LoadLibrary((std::string(driver) + ".drv").c_str());
        auto extDeviceMode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
        ASSERT_NE(extDeviceMode, nullptr);
        const char* longName = "A device name well beyond thirty-one characters";
        // Mode 0 without an output block asks for the size in bytes. The answer exceeds
        // sizeof(DEVMODE) because the driver's private data follows the public structure, so a
        // caller must allocate by this answer and not by the type.
        int16_t size = extDeviceMode(nullptr, module, nullptr, longName, "", nullptr, nullptr, 0);
        ASSERT_GT(size, int16_t(sizeof(DEVMODE)));

        // Exactly the size asked for: the sanitizer build catches a write beyond it.
        std::vector<unsigned char> block(size_t(size), 0xEE);
        EXPECT_EQ(extDeviceMode(nullptr, module, AsDevMode(block), longName, "", nullptr, nullptr,
                                DM_COPY),
                  1);
        const DEVMODE* mode = AsDevMode(block);
        // The name field holds 31 characters and a terminating zero, so the longer device name is
        // cut instead of running into the next field.
        EXPECT_EQ(std::string(mode->dmDeviceName), std::string(longName, 31));
        EXPECT_EQ(mode->dmSpecVersion, DM_SPECVERSION);
        EXPECT_EQ(mode->dmSize, 68);
        // dmSize covers the public part and dmDriverExtra the private one. Together they must give
        // the size answered by the first call, since that is how a reader of the block finds its
        // end.
        EXPECT_EQ(mode->dmSize + mode->dmDriverExtra, size);
        EXPECT_GE(mode->dmDriverExtra, 8);
        for (DWORD field : {DM_ORIENTATION, DM_PAPERSIZE, DM_PAPERLENGTH, DM_PAPERWIDTH})
            EXPECT_TRUE(mode->dmFields & field) << field;
        EXPECT_EQ(mode->dmOrientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(mode->dmPaperSize, DMPAPER_A4);
        EXPECT_EQ(mode->dmPaperLength, 0);
        EXPECT_EQ(mode->dmPaperWidth, 0);

        // DM_COPY needs somewhere to copy to. Without an output block the call answers a negative
        // number, which callers must tell apart from the positive size or the 1 for success.
        EXPECT_LT(extDeviceMode(nullptr, module, nullptr, "x", "", nullptr, nullptr, DM_COPY), 0);
        FreeLibrary(module);
    }
}

TEST(ExtDeviceMode, DefaultPaperFollowsTheSystem) {
    const std::pair<const char*, int16_t> cases[] = {{"letter", DMPAPER_LETTER},
                                                     {"a4", DMPAPER_A4},
                                                     {"legal", DMPAPER_LEGAL},
                                                     {"a5", DMPAPER_A5}};
    for (const auto& [name, code] : cases) {
        // The setting is made anew in each round and before DriverBlock, because the default paper
        // is taken from it when the block is filled.
        CPaperEnvironment paper(name);
        std::vector<unsigned char> block = DriverBlock("PDF", "PDF");
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(AsDevMode(block)->dmPaperSize, code) << name;
    }
}

TEST(ExtDeviceMode, ModifyMergesOnlyTheFieldsTheInputNames) {
    HINSTANCE module = LoadLibrary("PDF.drv");
    auto extDeviceMode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
    std::vector<unsigned char> input = DriverBlock("PDF", "dev");
    DEVMODE* in = AsDevMode(input);
    // dmFields works as a mask on the input: a value whose bit is not set is ignored, even if it
    // is valid in itself.
    in->dmFields = DM_ORIENTATION;
    in->dmOrientation = DMORIENT_LANDSCAPE;
    in->dmPaperSize = DMPAPER_A3; // not named: stays the driver's
    std::vector<unsigned char> output(input.size());
    EXPECT_EQ(extDeviceMode(nullptr, module, AsDevMode(output), "dev", "", in, nullptr,
                            DM_COPY | DM_MODIFY),
              1);
    EXPECT_EQ(AsDevMode(output)->dmOrientation, DMORIENT_LANDSCAPE);
    // The default paper depends on the system here, so the test asks only that it is not the
    // unnamed A3.
    EXPECT_NE(AsDevMode(output)->dmPaperSize, DMPAPER_A3);

    // Named fields with values that make no sense are not taken.
    in->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH;
    // 7 is neither portrait nor landscape, 4242 is no known paper and a length cannot be negative.
    // Naming a field is thus not enough; its value is checked as well, and a bad one leaves the
    // driver's setting in place without spoiling the others.
    in->dmOrientation = 7;
    in->dmPaperSize = 4242;
    in->dmPaperLength = -5;
    std::vector<unsigned char> second(input.size());
    extDeviceMode(nullptr, module, AsDevMode(second), "dev", "", in, nullptr, DM_COPY | DM_MODIFY);
    // Portrait also shows that the landscape merged by the first call was not remembered: without
    // DM_UPDATE a merge affects just the output block.
    EXPECT_EQ(AsDevMode(second)->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_NE(AsDevMode(second)->dmPaperSize, 4242);
    EXPECT_EQ(AsDevMode(second)->dmPaperLength, 0);
}

TEST(ExtDeviceMode, UpdateKeepsTheSettingsAsTheDevicesCurrentOnes) {
    HINSTANCE module = LoadLibrary("PSCRIPT.drv");
    auto extDeviceMode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
    std::vector<unsigned char> input = DriverBlock("PSCRIPT", "kept");
    AsDevMode(input)->dmFields = DM_PAPERSIZE;
    AsDevMode(input)->dmPaperSize = DMPAPER_LEGAL;
    // No output block is needed, as DM_COPY is not among the flags: the merged settings go to the
    // driver's store for this device.
    EXPECT_EQ(extDeviceMode(nullptr, module, nullptr, "kept", "", AsDevMode(input), nullptr,
                            DM_MODIFY | DM_UPDATE),
              1);
    EXPECT_EQ(AsDevMode(DriverBlock("PSCRIPT", "kept"))->dmPaperSize, DMPAPER_LEGAL);
    // Settings are kept per driver and device together. The same driver with another device name,
    // or the same device name under the other driver, must not see them.
    EXPECT_NE(AsDevMode(DriverBlock("PSCRIPT", "other"))->dmPaperSize, DMPAPER_LEGAL);
    EXPECT_NE(AsDevMode(DriverBlock("PDF", "kept"))->dmPaperSize, DMPAPER_LEGAL);
}

// --- metrics -------------------------------------------------------------------------

struct CMetricsCase {
    // One row gives a paper and orientation as input and the metrics expected from them.
    int16_t paper;
    int16_t orientation;
    // Fractions are cut off, not rounded: A4 is 210 mm wide, and 210 / 25.4 * 600 = 4960.6 gives
    // 4960.
    int16_t horzRes, vertRes; // at 600 units per inch
    // Whole millimetres, rounded to the nearest: Letter is 215.9 by 279.4 mm and gives 216 and
    // 279.
    int16_t horzSize, vertSize;
    // Points are 1/72 inch, so Letter's 8.5 inches make 612.
    double widthPoints, heightPoints;
};

TEST(DeviceMetrics, LetterAndA4InBothOrientations) {
    const CMetricsCase cases[] = {
        {DMPAPER_LETTER, DMORIENT_PORTRAIT, 5100, 6600, 216, 279, 612, 792},
        {DMPAPER_LETTER, DMORIENT_LANDSCAPE, 6600, 5100, 279, 216, 792, 612},
        {DMPAPER_A4, DMORIENT_PORTRAIT, 4960, 7015, 210, 297, 595.28, 841.89},
        {DMPAPER_A4, DMORIENT_LANDSCAPE, 7015, 4960, 297, 210, 841.89, 595.28},
    };
    testsupport::TempWindowsDir home;
    for (const char* driver : g_drivers) {
        for (const CMetricsCase& c : cases) {
            SCOPED_TRACE(std::string(driver) + " paper " + std::to_string(c.paper) +
                         " orientation " + std::to_string(c.orientation));
            std::vector<unsigned char> block = DriverBlock(driver, driver);
            SetPaper(block, c.orientation, c.paper);
            // An information context has to report the same metrics as a printing one, since a
            // layout may be measured on one and printed on the other.
            for (auto create : {&CreateDC, &CreateIC}) {
                CDc dc(create(driver, driver, home.Path().c_str(), AsDevMode(block)));
                ASSERT_NE(dc, nullptr);
                EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 600);
                EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSY), 600);
                EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), c.horzRes);
                EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), c.vertRes);
                // The printable area equals the physical sheet and starts at offset 0: these
                // devices have no unprintable margin for a layout to subtract.
                EXPECT_EQ(GetDeviceCaps(dc.get(), PHYSICALWIDTH), c.horzRes);
                EXPECT_EQ(GetDeviceCaps(dc.get(), PHYSICALHEIGHT), c.vertRes);
                EXPECT_EQ(GetDeviceCaps(dc.get(), PHYSICALOFFSETX), 0);
                EXPECT_EQ(GetDeviceCaps(dc.get(), HORZSIZE), c.horzSize);
                EXPECT_EQ(GetDeviceCaps(dc.get(), VERTSIZE), c.vertSize);
            }
        }
    }
    // The sheet of the PDF is the paper itself.
    std::vector<unsigned char> block = DriverBlock("PDF", "PDF");
    // Letter landscape and A4 portrait: one turned sheet and one whose size in points is not a
    // whole number.
    for (const CMetricsCase& c : {cases[1], cases[2]}) {
        SetPaper(block, c.orientation, c.paper);
        CDc dc = MakeDc("PDF", block, home.Path());
        // The output file takes its name from the part of the title after the colon, so this job
        // writes size.txt.pdf into the directory given as port.
        DOCINFO info{sizeof(DOCINFO), "Quorvel: size.txt", nullptr};
        ASSERT_GT(StartDoc(dc.get(), &info), 0);
        StartPage(dc.get());
        EndPage(dc.get());
        // The document has to be ended before its page size is read from the file.
        ASSERT_GT(EndDoc(dc.get()), 0);
        double width = 0, height = 0;
        ASSERT_TRUE(PdfPageSize(home.File("size.txt.pdf"), &width, &height));
        EXPECT_NEAR(width, c.widthPoints, 0.01);
        EXPECT_NEAR(height, c.heightPoints, 0.01);
        // Both rounds write the same file name. Removing it keeps the second round from reading
        // the first one's sheet.
        std::remove(home.File("size.txt.pdf").c_str());
    }
}

TEST(DeviceMetrics, CustomSizeFromLengthAndWidth) {
    // Tenths of a millimetre: 100 mm by 150 mm, as code 0, DMPAPER_USER, and as lengths
    // that override a code's own size.
    for (int16_t code : {int16_t(0), DMPAPER_USER, DMPAPER_LETTER}) {
        SCOPED_TRACE(code);
        std::vector<unsigned char> block = DriverBlock("PDF", "PDF");
        // Length comes before width in this call, so 1500 is the 150 mm side and 1000 the 100 mm
        // side.
        SetPaper(block, DMORIENT_PORTRAIT, code, 1500, 1000);
        CDc dc = MakeDc("PDF", block);
        EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 2362); // 100 / 25.4 * 600, truncated
        EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), 3543);
        EXPECT_EQ(GetDeviceCaps(dc.get(), HORZSIZE), 100);
        // Length and width still describe the upright sheet. Landscape swaps them, so the 150 mm
        // side now runs across and gives 3543 units.
        SetPaper(block, DMORIENT_LANDSCAPE, code, 1500, 1000);
        dc = MakeDc("PDF", block);
        EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 3543);
        EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), 2362);
    }
    // Only the length given: the width stays the code's.
    std::vector<unsigned char> block = DriverBlock("PDF", "PDF");
    // A zero means "not given" for that side alone, so the two dimensions are overridden
    // independently: 210 mm from the code across, 150 mm from the block down.
    SetPaper(block, DMORIENT_PORTRAIT, DMPAPER_A4, 1500, 0);
    CDc dc = MakeDc("PDF", block);
    EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 4960);
    EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), 3543);
}

TEST(DeviceMetrics, ASheetTooLargeForTheResolutionLowersIt) {
    std::vector<unsigned char> block = DriverBlock("PDF", "PDF");
    // 2 m long: 78.7 inches do not fit 16 bits at 600 units per inch.
    SetPaper(block, DMORIENT_PORTRAIT, DMPAPER_USER, 20000, 10000);
    CDc dc = MakeDc("PDF", block);
    // The length would need 2000 / 25.4 * 600 = 47244 units, above the 32767 a signed 16-bit value
    // holds. About 416 units per inch is the most that fits, hence a result between 300 and 600.
    const int16_t resolution = GetDeviceCaps(dc.get(), LOGPIXELSY);
    EXPECT_LT(resolution, 600);
    EXPECT_GE(resolution, 300);
    // Both axes share the lowered resolution, even though the width would have fitted better;
    // otherwise shapes would be distorted.
    EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), resolution);
    // Converting back to millimetres shows that the sheet keeps its real size: the units got
    // coarser, the paper did not shrink.
    EXPECT_NEAR(GetDeviceCaps(dc.get(), VERTRES) * 25.4 / resolution, 2000, 1);
    EXPECT_NEAR(GetDeviceCaps(dc.get(), HORZRES) * 25.4 / resolution, 1000, 1);

    // The largest custom size there is: even 300 units per inch cannot hold it, so the
    // sheet is cut to what 16 bits hold at 300.
    SetPaper(block, DMORIENT_LANDSCAPE, DMPAPER_USER, 32767, 32767);
    // 32767 tenths of a millimetre are about 129 inches, or some 38700 units at 300 per inch. The
    // resolution stops at 300 and the sheet gives way instead.
    dc = MakeDc("PDF", block);
    EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 300);
    EXPECT_GT(GetDeviceCaps(dc.get(), HORZRES), 32000);
    EXPECT_GT(GetDeviceCaps(dc.get(), VERTRES), 32000);
}

TEST(DeviceMetrics, EveryPaperFitsSixteenBitsAtEveryResolution) {
    for (const char* driver : g_drivers) {
        for (int16_t resolution : {MIN_RESOLUTION, DEFAULT_RESOLUTION, MAX_RESOLUTION}) {
            // The list of codes ends with a 0.
            for (const int16_t* code = KnownPaperCodes(); *code; ++code) {
                for (int16_t orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
                    SCOPED_TRACE(std::string(driver) + " code " + std::to_string(*code) + " at " +
                                 std::to_string(resolution));
                    std::vector<unsigned char> block = DriverBlock(driver, driver);
                    SetPaper(block, orientation, *code);
                    SetBlockResolution(block, resolution);
                    CDc dc = MakeDc(driver, block);
                    ASSERT_NE(dc, nullptr);
                    // The resolution actually in use may be lower than the one asked for, so the
                    // expected width below is worked out from this value. It may not rise above
                    // the request or fall below 300.
                    const int16_t res = GetDeviceCaps(dc.get(), LOGPIXELSX);
                    EXPECT_GE(res, 300);
                    EXPECT_LE(res, resolution);
                    CPaperSize paper;
                    ASSERT_TRUE(FindPaperSize(*code, &paper));
                    // The table holds upright sheets, so in landscape the length is what runs
                    // across.
                    int32_t across = orientation == DMORIENT_PORTRAIT ? paper.width : paper.length;
                    // Positive 16-bit values, and the sheet's real width at that resolution.
                    EXPECT_GT(GetDeviceCaps(dc.get(), HORZRES), 0);
                    EXPECT_GT(GetDeviceCaps(dc.get(), VERTRES), 0);
                    // A tolerance of one unit allows for the fraction that is cut off.
                    EXPECT_NEAR(GetDeviceCaps(dc.get(), HORZRES),
                                double(across) * res / MICROMETRES_PER_INCH, 1.0);
                }
            }
        }
    }
}

TEST(DeviceMetrics, TheResolutionOfTheBlockIsHonoured) {
    std::vector<unsigned char> block = DriverBlock("PSCRIPT", "PSCRIPT");
    SetPaper(block, DMORIENT_PORTRAIT, DMPAPER_LETTER);
    SetBlockResolution(block, 300);
    CDc dc = MakeDc("PSCRIPT", block);
    EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 300);
    // Letter is 8.5 inches wide: 8.5 * 300 = 2550, and at 75 below 637.5 is cut to 637.
    EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 2550);
    // A draft resolution is taken when asked for; out of range, the driver's default.
    SetBlockResolution(block, 75);
    dc = MakeDc("PSCRIPT", block);
    EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 75);
    EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 637);
    // A value outside the range is not moved to the nearest limit: 71 gives 600, not a low draft
    // resolution.
    for (int16_t outOfRange : {int16_t(71), int16_t(2401)}) {
        SetBlockResolution(block, outOfRange);
        dc = MakeDc("PSCRIPT", block);
        EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 600) << outOfRange;
    }
}

TEST(DeviceMetrics, ForeignOrDamagedBlocksLoseOnlyTheirPrivatePart) {
    std::vector<unsigned char> pdfBlock = DriverBlock("PDF", "PDF");
    SetPaper(pdfBlock, DMORIENT_LANDSCAPE, DMPAPER_LETTER);
    SetBlockResolution(pdfBlock, 300);
    // Another driver's block: its public fields count, its resolution does not.
    CDc ps = MakeDc("PSCRIPT", pdfBlock);
    // The resolution sits in the driver's private part, which the other driver must not interpret,
    // so it falls back to 600. Landscape and Letter are public and still apply: 11 inches * 600 =
    // 6600.
    EXPECT_EQ(GetDeviceCaps(ps.get(), LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(ps.get(), HORZRES), 6600);

    // A block whose dmSize is not 68: the private part is not looked for.
    std::vector<unsigned char> shifted = pdfBlock;
    AsDevMode(shifted)->dmSize = 64;
    CDc wrongSize = MakeDc("PDF", shifted);
    EXPECT_EQ(GetDeviceCaps(wrongSize.get(), LOGPIXELSX), 600);

    // A block that ends with dmFields, allocated to its exact length: nothing past it is
    // read (the sanitizer build would report it), and the device keeps its defaults.
    const size_t shortLength = offsetof(DEVMODE, dmOrientation);
    auto* shortBlock = static_cast<DEVMODE*>(std::malloc(shortLength));
    std::memcpy(shortBlock, pdfBlock.data(), shortLength);
    // dmSize has to state the real length, because it is what tells the driver where the block
    // ends. The copied dmFields still names orientation and paper, but their values would lie past
    // that end, so the size has to outweigh the mask.
    shortBlock->dmSize = UINT(shortLength);
    shortBlock->dmDriverExtra = 0;
    CDc small(CreateDC("PDF", "PDF", "", shortBlock));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(GetDeviceCaps(small.get(), LOGPIXELSX), 600);
    // Narrower than high means portrait: the landscape of the block this one was cut from did not
    // come through.
    EXPECT_LT(GetDeviceCaps(small.get(), HORZRES), GetDeviceCaps(small.get(), VERTRES));
    std::free(shortBlock);
}

TEST(DeviceMetrics, WithoutABlockTheDevicesCurrentSettingsApply) {
    CPaperEnvironment paper("letter");
    // The device name "fresh" is not used by the other tests here, so no settings kept through
    // DM_UPDATE stand in the way of the default paper.
    CDc dc(CreateDC("PDF", "fresh", "", nullptr));
    EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 5100);
    EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), 6600);
}

// --- information contexts ------------------------------------------------------------

TEST(InformationContext, MeasuresButCannotPrint) {
    testsupport::TempWindowsDir home;
    CDc ic(CreateIC("PDF", "PDF", home.Path().c_str(), nullptr));
    ASSERT_NE(ic, nullptr);
    EXPECT_GT(GetDeviceCaps(ic.get(), HORZRES), 0);
    DOCINFO info{sizeof(DOCINFO), "Quorvel: info.txt", nullptr};
    // An information context has no job to start, so the whole sequence of printing calls answers
    // SP_ERROR instead of doing part of the work.
    EXPECT_EQ(StartDoc(ic.get(), &info), SP_ERROR);
    EXPECT_EQ(StartPage(ic.get()), SP_ERROR);
    EXPECT_EQ(EndPage(ic.get()), SP_ERROR);
    EXPECT_EQ(EndDoc(ic.get()), SP_ERROR);
    EXPECT_EQ(AbortDoc(ic.get()), SP_ERROR);

    // The font is 100 units high with characters 50 wide. That makes the eight letters of
    // "measured" 400 units long and the answer of DrawText, the text's height, 100.
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(ic.get(), font.Get());
    RECT rect{0, 0, 1000, 100};
    EXPECT_EQ(DrawText(ic.get(), "measured", -1, &rect, DT_SINGLELINE | DT_NOCLIP), 100);
    POINT size{};
    EXPECT_TRUE(GetTextExtentPoint(ic.get(), "measured", -1, &size));
    EXPECT_EQ(size.x, 400);
    EXPECT_EQ(size.y, 100);
    // The font was declared after the context and so is destroyed before it. Selecting null first
    // keeps the context from holding a font that is gone.
    SelectObject(ic.get(), nullptr);
    // The refused calls must leave no output file behind; a "config" entry is the one thing
    // allowed in the directory.
    for (const std::string& name : testsupport::ListDir(home.Path()))
        EXPECT_EQ(name, "config");
}

// --- context state -------------------------------------------------------------------

TEST(ContextState, SelectObjectAnswersTheFontSelectedBefore) {
    CDc dc(CreateIC("PDF", "PDF", "", nullptr));
    CFont first = MakeFont("Courier New", 100, 0);
    CFont second = MakeFont("Courier New", 200, 0);
    // The font a context starts with is reported as null, and selecting null brings it back. A
    // caller can therefore restore whatever SelectObject answered without treating the first
    // selection specially.
    EXPECT_EQ(SelectObject(dc.get(), first.Get()), nullptr);
    EXPECT_EQ(SelectObject(dc.get(), second.Get()), first.Get());
    EXPECT_EQ(SelectObject(dc.get(), nullptr), second.Get());
    POINT initial{};
    GetTextExtentPoint(dc.get(), "x", 1, &initial);
    EXPECT_GT(initial.y, 0); // the context's own font
}

TEST(ContextState, SaveAndRestoreBringBackFontModeAndColour) {
    CDc dc(CreateIC("PDF", "PDF", "", nullptr));
    CFont a = MakeFont("Courier New", 100, 0);
    CFont b = MakeFont("Courier New", 200, 0);
    SelectObject(dc.get(), a.Get());
    // The setters answer the previous value, so these two lines also pin down the initial state:
    // opaque background and black text.
    EXPECT_EQ(SetBkMode(dc.get(), TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(dc.get(), RGB(1, 2, 3)), RGB(0, 0, 0));
    // SaveDC answers the level it saved, counted from 1. Level 1 holds font a, transparent and
    // colour (1, 2, 3); level 2 holds font b, opaque and (9, 9, 9); level 3 differs from it by the
    // colour (7, 7, 7).
    EXPECT_EQ(SaveDC(dc.get()), 1);
    SelectObject(dc.get(), b.Get());
    SetBkMode(dc.get(), OPAQUE);
    SetTextColor(dc.get(), RGB(9, 9, 9));
    EXPECT_EQ(SaveDC(dc.get()), 2);
    SetTextColor(dc.get(), RGB(7, 7, 7));
    EXPECT_EQ(SaveDC(dc.get()), 3);

    EXPECT_TRUE(RestoreDC(dc.get(), -1)); // back to the third save's state
    // The colour can be read here only by setting a new one, so the check itself changes it to 0.
    // The next restore must undo that too.
    EXPECT_EQ(SetTextColor(dc.get(), 0), RGB(7, 7, 7));
    // A positive number names a level, a negative one counts back from the latest. Going to level
    // 1 drops level 2 and uses up level 1 itself, which is why the restore by -1 further down
    // fails.
    EXPECT_TRUE(RestoreDC(dc.get(), 1)); // straight back past the second
    EXPECT_EQ(SelectObject(dc.get(), nullptr), a.Get());
    EXPECT_EQ(SetBkMode(dc.get(), OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextColor(dc.get(), 0), RGB(1, 2, 3));
    EXPECT_FALSE(RestoreDC(dc.get(), -1)); // nothing saved any more
    // Numbering starts again at 1 once the saved states are used up. With this one level saved, 0
    // names nothing, 2 lies above it and -2 reaches back too far.
    EXPECT_EQ(SaveDC(dc.get()), 1);
    EXPECT_FALSE(RestoreDC(dc.get(), 0));
    EXPECT_FALSE(RestoreDC(dc.get(), 2));
    EXPECT_FALSE(RestoreDC(dc.get(), -2));
    // 0 means failure, as no such background mode exists.
    EXPECT_EQ(SetBkMode(dc.get(), 99), 0);
}

TEST(ContextState, NullArgumentsAreRefused) {
    // Refusal takes the form of each function's own failure value: 0, SP_ERROR, null or false.
    // Callers cannot test for one common error.
    EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
    EXPECT_EQ(StartDoc(nullptr, nullptr), SP_ERROR);
    EXPECT_EQ(EndDoc(nullptr), SP_ERROR);
    EXPECT_EQ(SelectObject(nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteDC(nullptr));
    RECT rect{0, 0, 10, 10};
    EXPECT_EQ(DrawText(nullptr, "x", -1, &rect, DT_SINGLELINE), 0);
    EXPECT_EQ(FrameRect(nullptr, &rect, nullptr), 0);
    // With a real context in place, the refusals below come from the other missing argument, such
    // as the rectangle or the brush.
    CDc dc(CreateIC("PDF", "PDF", "", nullptr));
    EXPECT_EQ(StartDoc(dc.get(), nullptr), SP_ERROR);
    EXPECT_EQ(DrawText(dc.get(), "x", -1, nullptr, DT_SINGLELINE), 0);
    EXPECT_EQ(FillRect(dc.get(), &rect, nullptr), 0);
}

// --- rectangles ----------------------------------------------------------------------

TEST(Rectangles, ArithmeticWrapsAsSixteenBitValues) {
    // Both results are worked out from start, not one from the other.
    struct CCase {
        RECT start;
        int16_t dx, dy;
        RECT inflated, offset;
    };
    // Inflating moves the edges apart by dx and dy on both sides, so a negative amount shrinks: 10
    // and 30 by -5 become 15 and 25. The last two rows cross the 16-bit limits: 32767 + 1 becomes
    // -32768, and -32768 - 1 becomes 32767.
    const CCase cases[] = {
        {{10, 20, 30, 40}, 2, 3, {8, 17, 32, 43}, {12, 23, 32, 43}},
        {{10, 20, 30, 40}, -5, -5, {15, 25, 25, 35}, {5, 15, 25, 35}},
        {{0, 0, 32767, 32767}, 1, 1, {-1, -1, -32768, -32768}, {1, 1, -32768, -32768}},
        {{-32768, 0, 0, 0}, -1, 0, {-32767, 0, -1, 0}, {32767, 0, -1, 0}},
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const CCase& c : cases) {
        RECT r;
        SetRect(&r, c.start.left, c.start.top, c.start.right, c.start.bottom);
        EXPECT_TRUE(same(r, c.start));
        InflateRect(&r, c.dx, c.dy);
        EXPECT_TRUE(same(r, c.inflated))
            << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
        // Starts over from the original rectangle, as InflateRect changed r in place.
        r = c.start;
        OffsetRect(&r, c.dx, c.dy);
        EXPECT_TRUE(same(r, c.offset))
            << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
    }
    InflateRect(nullptr, 1, 1); // refused, not a crash
    OffsetRect(nullptr, 1, 1);
    SetRect(nullptr, 1, 1, 1, 1);
}

TEST(FaceNames, SetFaceNameCutsOnACharacterBoundaryAndClearsTheRest) {
    const std::string f30(30, 'F');
    // The field takes 31 bytes and a zero. A UTF-8 character that would cross that limit is
    // dropped whole: 30 letters and a two-byte character need 32 bytes, so the 30 letters remain.
    // With 27 letters a four-byte character ends exactly at 31 and stays, while the x after it
    // goes. A zero inside the name ends it.
    const std::pair<std::string, std::string> cases[] = {
        {"Courier New", "Courier New"},
        {std::string(31, 'F'), std::string(31, 'F')},
        {std::string(40, 'F'), std::string(31, 'F')},
        {f30 + "\xC3\xA9", f30},                             // two bytes from byte 31
        {f30.substr(1) + "\xE2\x82\xAC", f30.substr(1)},     // three from byte 30
        {f30.substr(2) + "\xF0\x9F\x98\x80", f30.substr(2)}, // four from byte 29
        {f30.substr(3) + "\xF0\x9F\x98\x80x", f30.substr(3) + "\xF0\x9F\x98\x80"},
        {std::string("Mono\0Hidden", 11), "Mono"},
        {"", ""},
    };
    for (const auto& [name, face] : cases) {
        SCOPED_TRACE(name);
        LOGFONT font;
        // Filling the structure with a visible letter first makes a byte that was not cleared show
        // up below.
        std::memset(&font, 'X', sizeof font);
        SetFaceName(font, name);
        EXPECT_EQ(std::string(font.lfFaceName), face);
        // Starts at the terminating zero and runs to the end of the field, so leftovers of an
        // earlier, longer name would be noticed. This matters where fonts are compared or stored
        // as raw bytes.
        for (size_t i = face.size(); i < sizeof font.lfFaceName; ++i)
            EXPECT_EQ(font.lfFaceName[i], '\0') << i;
    }
}
