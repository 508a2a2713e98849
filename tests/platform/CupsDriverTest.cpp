// The CUPS driver against a real, private CUPS server: the destinations it lists, the
// device mode it makes of a destination's defaults, documents streamed to jobs, and what
// happens when the server refuses, goes away or was never there.
#include "platform/core/PrivateProfile.h"
#include "platform/print/DevMode.h"
#include "platform/print/Gdi.h"
#include "platform/print/Module.h"
#include "platform/print/PrinterDriver.h"
#include "platform/print/drivers/CupsAttributes.h"
#include "platform/print/drivers/CupsConnection.h"
#include "platform/print/drivers/CupsPaper.h"
#include "platform/print/internal/DriverSettings.h"
#include "tests/platform/CupsTestServer.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using cupstest::CCupsClient;
using cupstest::CCupsServer;
using cupstest::CJob;
using cupstest::CQueue;
using cupstest::CServerOptions;
using printtest::AsDevMode;
using printtest::CDc;
using testsupport::FileExists;
using testsupport::PdfPageCount;
using testsupport::PdfText;

namespace {

// --- what needs no server --------------------------------------------------------------

TEST(CupsMedia, PwgLegacyAndPpdNamesBecomePaperCodesOrCustomSizes) {
    struct {
        const char* media;
        int16_t code;
        int16_t width; // tenths of a millimetre, for custom sizes
        int16_t length;
    } cases[] = {
        {"iso_a4_210x297mm", DMPAPER_A4, 0, 0},
        {"na_letter_8.5x11in", DMPAPER_LETTER, 0, 0},
        {"iso_a5_148x210mm", DMPAPER_A5, 0, 0},
        {"na_legal_8.5x14in", DMPAPER_LEGAL, 0, 0},
        {"iso_a3_297x420mm", DMPAPER_A3, 0, 0},
        {"na_number-10_4.125x9.5in", DMPAPER_ENV_10, 0, 0},
        {"iso_dl_110x220mm", DMPAPER_ENV_DL, 0, 0},
        {"iso-a4", DMPAPER_A4, 0, 0},     // legacy IPP name
        {"Letter", DMPAPER_LETTER, 0, 0}, // PPD name
        {"na_index-4x6_4x6in", DMPAPER_USER, 1016, 1524},
        {"jpn_hagaki_100x148mm", DMPAPER_USER, 1000, 1480},
        // A size within a millimetre of a paper code each way is that paper; beyond, its own.
        {"custom_near-a4_210.9x297.9mm", DMPAPER_A4, 0, 0},
        {"custom_near-a4_209x296mm", DMPAPER_A4, 0, 0},
        {"custom_near-letter_216.8x280.3mm", DMPAPER_LETTER, 0, 0},
        {"custom_wide-a4_211.1x297mm", DMPAPER_USER, 2111, 2970},
        {"custom_long-a4_210x298.2mm", DMPAPER_USER, 2100, 2982},
        {"custom_short-a5_148x208.9mm", DMPAPER_USER, 1480, 2089},
        // A size given long side first is the same paper, kept portrait.
        {"iso_a4_297x210mm", DMPAPER_A4, 0, 0},
        {"na_letter_11x8.5in", DMPAPER_LETTER, 0, 0},
        {"custom_card_6x4in", DMPAPER_USER, 1016, 1524},
    };
    for (const auto& c : cases) {
        CMediaPaper paper;
        ASSERT_TRUE(PaperOfMedia(c.media, &paper)) << c.media;
        EXPECT_EQ(paper.code, c.code) << c.media;
        EXPECT_EQ(paper.width, c.width) << c.media;
        EXPECT_EQ(paper.length, c.length) << c.media;
    }
    CMediaPaper paper;
    for (const char* media : {"", "no-such-paper", "iso_a4"})
        EXPECT_FALSE(PaperOfMedia(media, &paper)) << media;
    EXPECT_FALSE(PaperOfMedia(nullptr, &paper));
}

// A printer's defaults as a server might send them: media-col-default with these sides,
// printer-resolution-default, orientation-requested-default as text.
ipp_t* PrinterDefaults(int width, int length, int across, int down, ipp_res_t units,
                       const char* orientation) {
    ipp_t* printer = ippNew();
    ipp_t* size = ippNew();
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", width);
    ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "y-dimension", length);
    ipp_t* media = ippNew();
    ippAddCollection(media, IPP_TAG_ZERO, "media-size", size);
    ippAddCollection(printer, IPP_TAG_PRINTER, "media-col-default", media);
    ippAddResolution(printer, IPP_TAG_PRINTER, "printer-resolution-default", units, across, down);
    ippAddString(printer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "orientation-requested-default",
                 nullptr, orientation);
    ippDelete(size);
    ippDelete(media);
    return printer;
}

TEST(CupsDefaults, NumbersFromTheServerAreCheckedOrClampedBeforeUse) {
    constexpr int BIG = std::numeric_limits<int>::max();
    constexpr int SMALL = std::numeric_limits<int>::min();
    // The driver's resolutions in dots per inch, written out here rather than taken from
    // its constants: 600 when nothing is said, 2400 at most, and 300 the least that a
    // server's default brings it down to.
    constexpr int16_t USUAL_DPI = 600, MOST_DPI = 2400, LEAST_DPI = 300;
    // The machine's default paper is A5 here, which no case below names.
    printtest::CPaperEnvironment defaultPaper("a5");
    struct {
        int width, length, across, down;
        ipp_res_t units;
        const char* orientation;
        int16_t paper;
        int16_t paperWidth, paperLength, resolution, orientationMode;
    } cases[] = {
        {21000, 29700, 600, 600, IPP_RES_PER_INCH, "4", DMPAPER_A4, 0, 0, 600, DMORIENT_LANDSCAPE},
        {BIG, BIG, BIG, BIG, IPP_RES_PER_CM, "99999999999999999999", DMPAPER_USER, 32767, 32767,
         MOST_DPI, DMORIENT_PORTRAIT},
        {BIG, 10000, 1, BIG, IPP_RES_PER_INCH, "5", DMPAPER_USER, 1000, 32767, LEAST_DPI,
         DMORIENT_LANDSCAPE},
        // Sides and resolutions of zero or less say nothing: the device's defaults stay.
        {SMALL, 29700, SMALL, 600, IPP_RES_PER_INCH, "-4", DMPAPER_A5, 0, 0, USUAL_DPI,
         DMORIENT_PORTRAIT},
        {0, 0, 0, 0, IPP_RES_PER_CM, "x", DMPAPER_A5, 0, 0, USUAL_DPI, DMORIENT_PORTRAIT},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ipp_t, void (*)(ipp_t*)> printer(
            PrinterDefaults(c.width, c.length, c.across, c.down, c.units, c.orientation),
            &ippDelete);
        CDriverSettings settings = SettingsOf("q", printer.get());
        EXPECT_EQ(settings.paperSize, c.paper) << c.width;
        EXPECT_EQ(settings.paperWidth, c.paperWidth) << c.width;
        EXPECT_EQ(settings.paperLength, c.paperLength) << c.width;
        EXPECT_EQ(settings.resolution, c.resolution) << c.across;
        EXPECT_EQ(settings.orientation, c.orientationMode) << c.orientation;
        // And the page those settings make stays within 16 bits.
        CPageGeometry page = ComputePageGeometry(settings);
        EXPECT_GT(page.width, 0);
        EXPECT_GT(page.height, 0);
    }
    for (int side : {BIG, SMALL, 0, -1}) {
        CMediaPaper paper = PaperOfSize(side, side);
        EXPECT_EQ(paper.code, DMPAPER_USER) << side;
        EXPECT_GE(paper.width, 1) << side;
        EXPECT_GE(paper.length, 1) << side;
    }
}

TEST(CupsDeadlines, TheEnvironmentCanOnlyShortenThem) {
    struct {
        const char* setting; // null: not set
        double connect, answer, progress;
    } cases[] = {
        {nullptr, 5, 15, 15},    {"0.5,1,2", 0.5, 1, 2}, {"1", 1, 15, 15}, {"1,,3", 1, 15, 3},
        {"60,60,60", 5, 15, 15}, {"-1,0,x", 5, 15, 15},  {"", 5, 15, 15},  {"2 ,3,4", 2, 15, 15},
    };
    for (const auto& c : cases) {
        if (c.setting)
            setenv("QUORVEL_CUPS_DEADLINES", c.setting, 1);
        else
            unsetenv("QUORVEL_CUPS_DEADLINES");
        CCupsDeadlines deadlines = CupsDeadlines();
        const char* shown = c.setting ? c.setting : "(not set)";
        EXPECT_DOUBLE_EQ(deadlines.connect, c.connect) << shown;
        EXPECT_DOUBLE_EQ(deadlines.answer, c.answer) << shown;
        EXPECT_DOUBLE_EQ(deadlines.progress, c.progress) << shown;
    }
    unsetenv("QUORVEL_CUPS_DEADLINES");
}

TEST(CupsPort, UrisAreShownWithoutUserNamesAndPasswords) {
    struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"ipp://alice:secret@printhost/ipp/print", "ipp://printhost/ipp/print"},
        {"ipps://alice:secret@printhost:631/printers/q", "ipps://printhost:631/printers/q"},
        {"smb://WORKGROUP;bob:pa@ss@server/queue", "smb://server/queue"},
        {"lpd://alice@printhost/queue", "lpd://printhost/queue"},
        {"ipp://alice:secret@printhost", "ipp://printhost"},
        {"socket://10.0.0.5:9100", "socket://10.0.0.5:9100"},
        {"file:///var/spool/out.pdf", "file:///var/spool/out.pdf"},
        {"usb://Maker/Model?serial=A@1", "usb://Maker/Model?serial=A@1"},
        {"ipp://printhost/queue@night", "ipp://printhost/queue@night"},
        {"cups-pdf:/", "cups-pdf:/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UriWithoutCredentials(c.uri), c.shown) << c.uri;
}

// --- the driver on a real server ---------------------------------------------------------

// The driver's block for a device, as GetDeviceMode obtains it; empty when refused.
std::vector<unsigned char> CupsBlock(const char* device, int16_t* result) {
    HINSTANCE module = LoadLibrary("CUPS.drv");
    auto extDeviceMode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
    if (!extDeviceMode) {
        *result = -100;
        return {};
    }
    int16_t size = extDeviceMode(nullptr, module, nullptr, device, "", nullptr, nullptr, 0);
    std::vector<unsigned char> block(size_t(size > 0 ? size : 0));
    *result =
        extDeviceMode(nullptr, module, AsDevMode(block), device, "", nullptr, nullptr, DM_COPY);
    FreeLibrary(module);
    if (*result != 1)
        block.clear();
    return block;
}

int16_t BlockResolution(const std::vector<unsigned char>& block) {
    CDriverExtra extra;
    std::memcpy(&extra, block.data() + sizeof(DEVMODE), sizeof extra);
    return extra.resolution;
}

CDc CupsDc(const char* device, const std::vector<unsigned char>& block) {
    return CDc(CreateDC("CUPS", device, "", block.empty() ? nullptr : AsDevMode(block)));
}

// Draws a document of pages, each with one line of text; the results of each EndPage.
std::vector<int16_t> DrawPages(HDC dc, const std::vector<std::string>& lines) {
    std::vector<int16_t> ended;
    for (const std::string& line : lines) {
        StartPage(dc);
        RECT rect{300, 300, 4000, 600};
        DrawText(dc, line.c_str(), -1, &rect, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        ended.push_back(EndPage(dc));
    }
    return ended;
}

std::vector<std::string> Lines(int count, const std::string& prefix) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(prefix + " " + std::to_string(i));
    return lines;
}

bool AllSucceeded(const std::vector<int16_t>& results) {
    for (int16_t result : results) {
        if (result < 0)
            return false;
    }
    return true;
}

class CupsDriverTest : public testing::Test {
protected:
    void SetUp() override {
        m_server = std::make_unique<CCupsServer>(Options());
        ASSERT_TRUE(m_server->IsRunning()) << m_server->Error();
        m_client = std::make_unique<CCupsClient>(m_server->Address());
    }
    void TearDown() override {
        if (HasFailure() && m_server)
            std::cerr << "cupsd log:\n" << m_server->Log() << "\n";
    }

    virtual CServerOptions Options() const {
        CServerOptions options;
        CQueue office{"office", "A5", 4, 600, "Office printer", "Room 1", ""};
        CQueue photo{"photo", "w288h432", 3, 0, "", "", ""};
        // Reverse landscape and reverse portrait are landscape and portrait; a PPD size
        // 0.6 mm off A4 is A4.
        CQueue reverse{"reverse", "w597h841", 5, 0, "", "", ""};
        CQueue upturned{"upturned", "A4", 6, 0, "", "", ""};
        CQueue remote{"remote",
                      "Letter",
                      0,
                      0,
                      "",
                      "Upstairs",
                      "ipp://alice:secret@printhost.invalid/ipp/print"};
        options.queues = {office, photo, reverse, upturned, remote};
        options.defaultQueue = "office";
        return options;
    }

    testsupport::TempWindowsDir m_home;
    std::unique_ptr<CCupsServer> m_server;
    std::unique_ptr<CCupsClient> m_client;
};

TEST_F(CupsDriverTest, ListsTheBuiltInPrintersThenEveryDestinationWithoutCredentials) {
    std::vector<CPrinterEntry> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 7u);
    const std::string folder = m_home.Path() + "/Documents/Quorvel";
    EXPECT_EQ(printers[0].name, "PDF File");
    EXPECT_EQ(printers[0].driver, "PDF");
    EXPECT_EQ(printers[0].port, folder);
    EXPECT_EQ(printers[1].name, "PostScript File");
    EXPECT_EQ(printers[1].driver, "PSCRIPT");
    EXPECT_EQ(printers[1].port, folder);
    EXPECT_EQ(printers[2].name, "office");
    EXPECT_EQ(printers[2].driver, "CUPS");
    EXPECT_EQ(printers[2].port, "file://" + m_server->OutputOf("office"));
    EXPECT_EQ(printers[3].name, "photo");
    EXPECT_EQ(printers[4].name, "remote");
    EXPECT_EQ(printers[4].port, "ipp://printhost.invalid/ipp/print");
    EXPECT_EQ(printers[5].name, "reverse");
    EXPECT_EQ(printers[6].name, "upturned");
    for (const CPrinterEntry& printer : printers)
        EXPECT_EQ(printer.port.find("secret"), std::string::npos) << printer.port;
}

TEST_F(CupsDriverTest, TheFirstRunWinIniNamesTheServersDefaultDestination) {
    const std::string expected = "office,CUPS,file://" + m_server->OutputOf("office");
    EXPECT_EQ(FirstRunDefaultDevice(), expected);
    // The provider is in place before anything reads WIN.INI, which does not exist yet.
    ASSERT_FALSE(FileExists(m_home.File("win.ini")));
    char device[512];
    GetProfileString("windows", "device", "", device, sizeof device);
    EXPECT_EQ(device, expected);
}

TEST_F(CupsDriverTest, TheDeviceModeCarriesTheDestinationsPaperOrientationAndResolution) {
    struct {
        const char* device;
        int16_t paper;
        int16_t width;
        int16_t length;
        int16_t orientation;
        int16_t resolution;
    } cases[] = {
        {"office", DMPAPER_A5, 0, 0, DMORIENT_LANDSCAPE, 600},
        {"photo", DMPAPER_USER, 1016, 1524, DMORIENT_PORTRAIT, 300},
        {"reverse", DMPAPER_A4, 0, 0, DMORIENT_LANDSCAPE, 300},
        {"upturned", DMPAPER_A4, 0, 0, DMORIENT_PORTRAIT, 300},
        {"remote", DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT, 300},
    };
    for (const auto& c : cases) {
        int16_t result = 0;
        std::vector<unsigned char> block = CupsBlock(c.device, &result);
        ASSERT_EQ(result, 1) << c.device;
        const DEVMODE& mode = *AsDevMode(block);
        EXPECT_STREQ(mode.dmDeviceName, c.device);
        EXPECT_EQ(mode.dmSize + mode.dmDriverExtra, block.size());
        EXPECT_EQ(mode.dmPaperSize, c.paper) << c.device;
        EXPECT_EQ(mode.dmPaperWidth, c.width) << c.device;
        EXPECT_EQ(mode.dmPaperLength, c.length) << c.device;
        EXPECT_EQ(mode.dmOrientation, c.orientation) << c.device;
        EXPECT_EQ(BlockResolution(block), c.resolution) << c.device;
    }
    // The device context honours the block: A5 landscape at 600 units per inch.
    int16_t result = 0;
    CDc dc = CupsDc("office", CupsBlock("office", &result));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 4960);
    EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), 3496);
    // And a context without a block asks the destination: 4 by 6 inches at 300.
    CDc photo = CupsDc("photo", {});
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(GetDeviceCaps(photo.get(), HORZRES), 1200);
    EXPECT_EQ(GetDeviceCaps(photo.get(), VERTRES), 1800);
}

TEST_F(CupsDriverTest, UnknownAndMalformedDestinationsAreRefused) {
    for (const char* device : {"nosuch", "", "office/../x", "office?x", "two words"}) {
        int16_t result = 1;
        EXPECT_TRUE(CupsBlock(device, &result).empty()) << device;
        EXPECT_NE(result, 1) << device;
        EXPECT_EQ(CupsDc(device, {}), nullptr) << device;
    }
}

TEST_F(CupsDriverTest, ADocumentBecomesAJobNamedAfterItOnThePaperItWasLaidOutOn) {
    int16_t result = 0;
    CDc dc = CupsDc("office", CupsBlock("office", &result));
    ASSERT_NE(dc, nullptr);
    // A name that is not UTF-8 is ANSI text: "café".
    DOCINFO info{sizeof(DOCINFO), "Quorvel: caf\xe9.txt", nullptr};
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    EXPECT_TRUE(AllSucceeded(DrawPages(dc.get(), {"first sheet", "second sheet"})));
    EXPECT_EQ(EndDoc(dc.get()), 1);

    std::vector<CJob> jobs = m_server->WaitForJobs("office", 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, "completed");
    EXPECT_EQ(jobs[0].name, "Quorvel: caf\u00e9.txt");
    EXPECT_EQ(jobs[0].media, "iso_a5_148x210mm");
    const std::string pdf = m_server->OutputOf("office");
    EXPECT_EQ(PdfPageCount(pdf), 2);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("first sheet"), std::string::npos) << text;
    EXPECT_NE(text.find("second sheet"), std::string::npos) << text;
    double width = 0, height = 0;
    ASSERT_TRUE(printtest::PdfPageSize(pdf, &width, &height));
    EXPECT_NEAR(width, 595.3, 1); // A5 landscape
    EXPECT_NEAR(height, 419.5, 1);
}

TEST_F(CupsDriverTest, AnAbortedDocumentCancelsItsJobAndPrintsNothing) {
    int16_t result = 0;
    CDc dc = CupsDc("office", CupsBlock("office", &result));
    ASSERT_NE(dc, nullptr);
    DOCINFO info{sizeof(DOCINFO), "Quorvel: aborted.txt", nullptr};
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    EXPECT_TRUE(AllSucceeded(DrawPages(dc.get(), Lines(3, "page"))));
    // The job is made in the background; once it is on the server, aborting cancels it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_server->Jobs("office").empty(); }));
    EXPECT_EQ(AbortDoc(dc.get()), 1);

    std::vector<CJob> jobs = m_server->WaitForJobs("office", 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, "canceled");
    EXPECT_FALSE(FileExists(m_server->OutputOf("office")));

    // A document without a page sends nothing at all.
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    EXPECT_EQ(EndDoc(dc.get()), 1);
    EXPECT_EQ(m_server->Jobs("office").size(), 1u);
}

TEST_F(CupsDriverTest, AServerGoneBeforeTheDocumentFailsItsPages) {
    int16_t result = 0;
    CDc dc = CupsDc("office", CupsBlock("office", &result));
    ASSERT_NE(dc, nullptr);
    m_server->Kill();
    DOCINFO info{sizeof(DOCINFO), "Quorvel: late.txt", nullptr};
    StartDoc(dc.get(), &info);
    // Pages go to the server in the background: those drawn once it was found gone fail.
    std::vector<int16_t> ended = DrawPages(dc.get(), Lines(2, "page"));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        ended = DrawPages(dc.get(), Lines(1, "later"));
        return ended.back() < 0;
    }));
    EXPECT_LT(EndDoc(dc.get()), 0);
}

TEST_F(CupsDriverTest, AServerGoneMidDocumentFailsIt) {
    int16_t result = 0;
    CDc dc = CupsDc("office", CupsBlock("office", &result));
    ASSERT_NE(dc, nullptr);
    DOCINFO info{sizeof(DOCINFO), "Quorvel: cut.txt", nullptr};
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    ASSERT_TRUE(AllSucceeded(DrawPages(dc.get(), Lines(3, "before"))));
    m_server->Kill();
    // The pages after it, or at the latest the end of the document, fail.
    std::vector<int16_t> ended = DrawPages(dc.get(), Lines(40, "after"));
    int16_t finished = EndDoc(dc.get());
    EXPECT_TRUE(!AllSucceeded(ended) || finished < 0);
    EXPECT_LT(finished, 0);
}

class CupsFullServerTest : public CupsDriverTest {
protected:
    CServerOptions Options() const override {
        CServerOptions options = CupsDriverTest::Options();
        // Less than the document of the test, its font subset alone (about 10 KB).
        options.maxRequestSize = 4000;
        return options;
    }
};

TEST_F(CupsFullServerTest, AServerWithoutRoomForTheDocumentReportsOutOfDiskSpace) {
    // cupsd answers "413 Request Entity Too Large" and drops the connection; now and then
    // the connection is gone before its answer can be read, and then only a general error
    // can be told. Every attempt must fail and leave nothing; one of a few must also say
    // why.
    int16_t failure = 0;
    for (int attempt = 0; attempt < 4 && failure != SP_OUTOFDISK; ++attempt) {
        int16_t result = 0;
        CDc dc = CupsDc("office", CupsBlock("office", &result));
        ASSERT_NE(dc, nullptr);
        DOCINFO info{sizeof(DOCINFO), "Quorvel: big.txt", nullptr};
        ASSERT_GT(StartDoc(dc.get(), &info), 0);
        std::vector<int16_t> results = DrawPages(dc.get(), Lines(60, "a page of its own"));
        results.push_back(EndDoc(dc.get()));
        failure = 0;
        for (int16_t code : results) {
            if (code < 0) {
                failure = code;
                break;
            }
        }
        EXPECT_TRUE(failure == SP_OUTOFDISK || failure == SP_ERROR) << failure;
        EXPECT_LT(results.back(), 0);
        EXPECT_FALSE(FileExists(m_server->OutputOf("office")));
    }
    EXPECT_EQ(failure, SP_OUTOFDISK);
}

class CupsNoDefaultTest : public CupsDriverTest {
protected:
    CServerOptions Options() const override {
        CServerOptions options = CupsDriverTest::Options();
        options.defaultQueue.clear();
        return options;
    }
};

TEST_F(CupsNoDefaultTest, TheFirstRunWinIniNamesThePdfPrinterWhenTheServerNamesNoDefault) {
    EXPECT_EQ(FirstRunDefaultDevice(), "PDF File,PDF," + m_home.Path() + "/Documents/Quorvel");
    EXPECT_EQ(EnumPrinters().size(), 7u);
}

// --- no server at all --------------------------------------------------------------------

// Queues of their own, so that what DM_UPDATE keeps for one meets no other test.
class CupsKeptSettingsTest : public CupsDriverTest {
protected:
    CServerOptions Options() const override {
        CServerOptions options;
        options.queues = {CQueue{"kept", "A5", 4, 600, "", "", ""},
                          CQueue{"own", "A5", 4, 600, "", "", ""}};
        return options;
    }
    int16_t Update(const char* device, std::vector<unsigned char>& block, WORD mode) {
        HINSTANCE module = LoadLibrary("CUPS.drv");
        auto extDeviceMode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
        int16_t result =
            extDeviceMode(nullptr, module, nullptr, device, "", AsDevMode(block), nullptr, mode);
        FreeLibrary(module);
        return result;
    }
};

// DM_UPDATE makes the merged settings the destination's current ones for the rest of the
// run: the next block and a context made without a block start from them, not from the
// server's defaults. DM_MODIFY alone keeps nothing.
TEST_F(CupsKeptSettingsTest, UpdateKeepsTheSettingsAsTheDestinationsCurrentOnes) {
    int16_t result = 0;
    std::vector<unsigned char> block = CupsBlock("kept", &result);
    ASSERT_EQ(result, 1);
    AsDevMode(block)->dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    AsDevMode(block)->dmPaperSize = DMPAPER_LETTER;
    AsDevMode(block)->dmOrientation = DMORIENT_PORTRAIT;
    ASSERT_EQ(Update("kept", block, DM_MODIFY), 1);
    EXPECT_EQ(AsDevMode(CupsBlock("kept", &result))->dmPaperSize, DMPAPER_A5);

    ASSERT_EQ(Update("kept", block, DM_MODIFY | DM_UPDATE), 1);
    const std::vector<unsigned char> after = CupsBlock("kept", &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(AsDevMode(after)->dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(AsDevMode(after)->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(BlockResolution(after), 600);
    // Letter portrait at 600 units per inch: 8.5 by 11 inches.
    CDc dc = CupsDc("kept", {});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 5100);
    EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), 6600);
}

// A whole block of the driver's own says everything about the page: the context is made
// from it without asking the server, which may by then be gone (without a block, or with
// another driver's, the server is asked: see CupsWithoutServer).
TEST_F(CupsKeptSettingsTest, TheDriversOwnBlockIsTakenWithoutAskingTheServer) {
    int16_t result = 0;
    std::vector<unsigned char> block = CupsBlock("own", &result);
    ASSERT_EQ(result, 1);
    AsDevMode(block)->dmPaperSize = DMPAPER_LETTER;
    AsDevMode(block)->dmOrientation = DMORIENT_PORTRAIT;
    printtest::SetBlockResolution(block, 300);
    m_server->Kill();

    CDc dc = CupsDc("own", block);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc.get(), LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc.get(), HORZRES), 2550);
    EXPECT_EQ(GetDeviceCaps(dc.get(), VERTRES), 3300);
}

TEST(CupsWithoutServer, OffersNoPrintersAndFailsAtOnce) {
    testsupport::TempWindowsDir home;
    cupstest::CClosedPort closed;
    CCupsClient client(closed.Address());

    std::vector<CPrinterEntry> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].driver, "PDF");
    EXPECT_EQ(printers[1].driver, "PSCRIPT");

    const std::string pdf = "PDF File,PDF," + home.Path() + "/Documents/Quorvel";
    EXPECT_EQ(FirstRunDefaultDevice(), pdf);
    char device[512];
    GetProfileString("windows", "device", "", device, sizeof device);
    EXPECT_EQ(device, pdf);

    int16_t result = 1;
    EXPECT_TRUE(CupsBlock("office", &result).empty());
    EXPECT_LT(result, 0);
    EXPECT_EQ(CupsDc("office", {}), nullptr);
    // A block of another driver says nothing about the destination, which is asked.
    EXPECT_EQ(CupsDc("office", printtest::DriverBlock("PDF", "office")), nullptr);
}

} // namespace
