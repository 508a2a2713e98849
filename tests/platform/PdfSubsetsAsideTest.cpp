// The fonts' subsets made on a thread of their own while a document is drawn: whether
// its glyphs stop growing early or keep growing to the last sheet, whether it is dropped
// while a subset is being made, the PDF is byte for byte the one of a process on a single
// core, which makes every subset at the end.
#include "platform/print/internal/PdfSubsetsAside.h"
#include "platform/core/Unicode.h"
#include "platform/print/Gdi.h"
#include "platform/print/internal/DeflateQueue.h"
#include "platform/print/internal/PdfSubset.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>

#include <sched.h>

using namespace printtest;

namespace {

constexpr UINT LINE = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
constexpr int LINES_PER_SHEET = 6;

// What the writer tells of its subsets made aside, and a hold on the thread that makes
// them: while held, a subset that starts waits there. While not, the drawing waits for a
// subset handed over to be made, so that what the next sheets and the end of the document
// find does not depend on how soon the thread comes to it.
struct CProbeState {
    std::mutex mutex;
    std::condition_variable changed;
    int queued = 0;
    int started = 0;
    int made = 0;
    int taken = 0;
    bool hold = false;
};
CProbeState g_probe;

void Probe(pdf::CSubsetsAside::CEvent event) {
    std::unique_lock<std::mutex> lock(g_probe.mutex);
    switch (event) {
    case pdf::CSubsetsAside::CEvent::Queued:
        ++g_probe.queued;
        if (!g_probe.hold)
            g_probe.changed.wait(lock, [] { return g_probe.made >= g_probe.queued; });
        return;
    case pdf::CSubsetsAside::CEvent::Started:
        ++g_probe.started;
        g_probe.changed.notify_all();
        g_probe.changed.wait(lock, [] { return !g_probe.hold; });
        return;
    case pdf::CSubsetsAside::CEvent::Made:
        ++g_probe.made;
        g_probe.changed.notify_all();
        return;
    case pdf::CSubsetsAside::CEvent::Taken:
        ++g_probe.taken;
        return;
    }
}

void SetHold(bool hold) {
    std::lock_guard<std::mutex> lock(g_probe.mutex);
    g_probe.hold = hold;
    g_probe.changed.notify_all();
}

// Holds the thread that makes subsets until released, or until the object goes (declared
// after the context, so that it goes first and the context's writer can end its thread).
class CHold {
public:
    CHold() { SetHold(true); }
    ~CHold() { SetHold(false); }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;
};

// The calling thread, and the threads it starts, on one core for the life of the object.
class COneCore {
public:
    COneCore() {
        CPU_ZERO(&m_before);
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    ~COneCore() { sched_setaffinity(0, sizeof m_before, &m_before); }
    COneCore(const COneCore&) = delete;
    COneCore& operator=(const COneCore&) = delete;

private:
    cpu_set_t m_before;
};

class PdfSubsetsAside : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        pdf::CSubsetsAside::SetProbe(Probe);
    }
    void TearDown() override { pdf::CSubsetsAside::SetProbe(nullptr); }

    static void Reset() {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        g_probe.queued = g_probe.started = g_probe.made = g_probe.taken = 0;
        g_probe.hold = false;
    }
    static int Queued() {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        return g_probe.queued;
    }
    static int Started() {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        return g_probe.started;
    }
    static int Taken() {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        return g_probe.taken;
    }

    testsupport::TempWindowsDir home;
};

// The ideographs of each line of a sheet (from 0), one font's glyphs only: the CJK
// fallback's.
using CSheetText = std::function<std::wstring(int sheet, int line)>;

std::wstring Ideographs(wchar_t first, int count) {
    std::wstring text;
    for (int k = 0; k < count; ++k)
        text.push_back(wchar_t(first + k));
    return text;
}

std::string Utf8(const std::wstring& text) {
    std::string utf8;
    for (wchar_t c : text) {
        char bytes[4];
        utf8.append(bytes, size_t(EncodeUtf8(char32_t(c), bytes)));
    }
    return utf8;
}

void DrawSheets(HDC dc, int first, int end, const CSheetText& text) {
    for (int sheet = first; sheet < end; ++sheet) {
        ASSERT_GT(StartPage(dc), 0);
        for (int line = 0; line < LINES_PER_SHEET; ++line) {
            const std::wstring wide = text(sheet, line);
            RECT rect{300, int16_t(300 + 120 * line), 4500, int16_t(400 + 120 * line)};
            DrawTextW(dc, wide.c_str(), -1, &rect, LINE);
        }
        ASSERT_GT(EndPage(dc), 0);
    }
}

HDC StartDocument(const CDc& dc, const char* name) {
    DOCINFO info{sizeof(DOCINFO), name, nullptr};
    EXPECT_GT(StartDoc(dc.get(), &info), 0);
    return dc.get();
}

// The PDF laid open, without what differs from one run to the next (its date and its
// ID); the file is removed, so that the next document of that name takes its place.
std::string Comparable(const std::string& pdf) {
    const std::string qdf = pdf + ".qdf";
    EXPECT_EQ(testsupport::RunCommand({"qpdf", "--qdf", "--object-streams=disable",
                                       "--compress-streams=n", "--decode-level=all", pdf, qdf})
                  .status,
              0);
    std::istringstream lines(testsupport::ReadFile(qdf));
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("/CreationDate") == std::string::npos &&
            line.find("/ID [") == std::string::npos)
            kept += line + '\n';
    }
    std::remove(qdf.c_str());
    std::remove(pdf.c_str());
    return kept;
}

struct CPrinted {
    std::string comparable;
    std::string text; // as pdftotext reads it
};

// A document of that many sheets, every subset made anew (none kept from an earlier one).
CPrinted Print(const std::string& folder, int sheets, const CSheetText& text) {
    pdf::CSubsetCache::Get().Forget();
    CDc dc(CreateDC("PDF", "PDF", folder.c_str(), nullptr));
    CFont font = MakeFont("Courier New", 100, 50);
    HDC document = StartDocument(dc, "Quorvel: aside.txt");
    SelectObject(document, font.Get());
    DrawSheets(document, 0, sheets, text);
    EXPECT_GT(EndDoc(document), 0);
    SelectObject(document, nullptr);
    const std::string pdf = folder + "/aside.txt.pdf";
    CPrinted printed;
    printed.text = testsupport::PdfText(pdf);
    printed.comparable = Comparable(pdf);
    return printed;
}

struct CAsideCase {
    const char* name;
    int sheets;
    CSheetText text;
    int leastQueued, mostQueued;
    bool takenReady; // the end finds the subset of its final glyphs made aside
};

} // namespace

// Each document drawn twice: on one core, where nothing is made aside, and with the cores
// the process has. The two PDFs are the same; a set steady early is subset aside and
// found ready at the end; a set that grows at the last sheet is subset at the end; one
// that keeps growing every few sheets is subset aside only a few times.
TEST_F(PdfSubsetsAside, TheDocumentIsTheOneSubsetAtItsEnd) {
    ASSERT_GT(pdf::CDeflateQueue::WorkersForThisProcess(), 0u) << "needs two cores";
    // Five lines the same on every sheet, and a sixth of ten ideographs from first on.
    auto sheetOf = [](int line, wchar_t first) {
        return line < 5 ? Ideographs(wchar_t(L'\u4E00' + 10 * line), 10) : Ideographs(first, 10);
    };
    const CAsideCase cases[] = {
        {"steady from the first sheet", 8,
         [sheetOf](int, int line) { return sheetOf(line, L'\u4E32'); }, 1, 1, true},
        {"steady for a while, then growing to the last sheet", 12,
         [sheetOf](int sheet, int line) {
             return sheetOf(line, wchar_t(L'\u5000' + (sheet < 4 ? 0 : 10 * sheet)));
         },
         1, 1, false},
        {"growing every third sheet", 40,
         [sheetOf](int sheet, int line) {
             return sheetOf(line, wchar_t(L'\u5000' + 10 * (sheet / 3)));
         },
         2, 4, false},
    };
    for (const CAsideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPrinted alone;
        {
            COneCore oneCore;
            alone = Print(home.Path(), c.sheets, c.text);
        }
        EXPECT_EQ(Queued(), 0) << "nothing is made aside on one core";
        CPrinted aside = Print(home.Path(), c.sheets, c.text);
        EXPECT_GE(Queued(), c.leastQueued);
        EXPECT_LE(Queued(), c.mostQueued);
        EXPECT_EQ(Started(), Queued());
        EXPECT_EQ(Taken() > 0, c.takenReady);
        EXPECT_EQ(aside.comparable, alone.comparable);
        EXPECT_FALSE(alone.comparable.empty());
        const std::string last = Utf8(c.text(c.sheets - 1, LINES_PER_SHEET - 1));
        EXPECT_NE(aside.text.find(last), std::string::npos) << aside.text;
        Reset();
    }
}

// Sheets compressed beside the drawing are written at the same points as on one core: a
// document whose sheets each bring a form of their own (a letter with two marks, drawn as
// outlines) numbers its objects alike, so that it is the same file either way.
TEST_F(PdfSubsetsAside, ADocumentIsTheSameFileOnOneCoreOrMany) {
    ASSERT_GT(pdf::CDeflateQueue::WorkersForThisProcess(), 0u) << "needs two cores";
    const CSheetText clusters = [](int sheet, int line) {
        if (line < LINES_PER_SHEET - 1)
            return Ideographs(L'\u4E00' + wchar_t(10 * line), 10);
        std::wstring text = L"cluster ";
        text += wchar_t(L'a' + sheet % 26);
        text += L"\u0301\u0323";
        return text;
    };
    const int sheets = 20;
    CPrinted alone;
    {
        COneCore oneCore;
        alone = Print(home.Path(), sheets, clusters);
    }
    const CPrinted aside = Print(home.Path(), sheets, clusters);
    EXPECT_FALSE(alone.comparable.empty());
    EXPECT_NE(alone.comparable.find("/X20 "), std::string::npos) << "a form a sheet";
    EXPECT_EQ(aside.comparable, alone.comparable);
}

// A document dropped while a subset of its font is being made leaves no file, and the next
// document of the same context, whose own subset waits behind the one left to end, is the
// one subset at its end.
TEST_F(PdfSubsetsAside, ADocumentDroppedWhileASubsetIsMadeAside) {
    ASSERT_GT(pdf::CDeflateQueue::WorkersForThisProcess(), 0u) << "needs two cores";
    const CSheetText steady = [](int, int line) {
        return Ideographs(L'\u4E00' + wchar_t(10 * line), 10);
    };
    CPrinted alone;
    {
        COneCore oneCore;
        alone = Print(home.Path(), 8, steady);
    }
    pdf::CSubsetCache::Get().Forget();
    CDc dc(CreateDC("PDF", "PDF", home.Path().c_str(), nullptr));
    CFont font = MakeFont("Courier New", 100, 50);
    {
        CHold hold;
        HDC dropped = StartDocument(dc, "Quorvel: dropped.txt");
        SelectObject(dropped, font.Get());
        DrawSheets(dropped, 0, 4, steady);
        {
            std::unique_lock<std::mutex> lock(g_probe.mutex);
            ASSERT_TRUE(g_probe.changed.wait_for(lock, std::chrono::minutes(1), [] {
                return g_probe.started > 0;
            })) << "a subset is made aside once the glyphs are steady";
        }
        EXPECT_GT(AbortDoc(dropped), 0);
        EXPECT_FALSE(testsupport::FileExists(home.File("dropped.txt.pdf")));

        HDC next = StartDocument(dc, "Quorvel: aside.txt");
        DrawSheets(next, 0, 8, steady);
    }
    EXPECT_GT(EndDoc(dc.get()), 0);
    SelectObject(dc.get(), nullptr);
    EXPECT_EQ(Comparable(home.File("aside.txt.pdf")), alone.comparable);
    EXPECT_FALSE(testsupport::FileExists(home.File("dropped.txt.pdf")));
}
