// The PDF and PostScript drivers as file writers: where a document's file goes and under
// what name, that nothing is left of a document that did not complete, and that a full
// disk is reported as such.
#include "platform/print/Gdi.h"
#include "platform/print/internal/FolderSink.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace printtest;
using testsupport::FileExists;
using testsupport::ListDir;

namespace {

// One set of parameters for the driver tests: each TEST_P below runs once for each of these.
struct CDriverCase {
    const char* driver;
    const char* extension;
    // A file-size limit that the document's file outgrows but nothing before it does
    // (the PostScript writer keeps its sheets in a temporary file until the end, which
    // the limit holds for too). Either document of the test is about 4 KB.
    long sizeLimit;
};

// GoogleTest finds this by argument-dependent lookup and shows the driver's name for a parameter
// instead of a dump of its bytes.
void PrintTo(const CDriverCase& c, std::ostream* out) {
    *out << c.driver;
}

// Takes its argument by value so that a braced list can be sorted and returned. Expected names go
// through it because the order of a listing depends on the extension and on characters such as the
// space before a number.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Prints through the driver under test into the folder "out" of a temporary home. GoogleTest
// builds a new fixture for each test, so a folder listing shows only what that test made.
class CFileDriverTest : public testing::TestWithParam<CDriverCase> {
protected:
    std::string Port() const { return m_home.File("out"); }
    std::string Output(const std::string& name) const { return Port() + "/" + name; }
    // The extension is added to the whole name, even when it has one already: "notes.txt" becomes
    // "notes.txt.pdf" or "notes.txt.ps".
    std::string Named(const std::string& base) const { return base + GetParam().extension; }

    CDc Open() const { return CDc(CreateDC(GetParam().driver, "dev", Port().c_str(), nullptr)); }

    // One line of text on each page.
    void DrawPage(HDC dc, const std::string& text) const {
        // A fatal assertion returns from this helper only, not from the calling test. On success
        // the page is left open, and the caller has to end it.
        ASSERT_GT(StartPage(dc), 0);
        RECT rect{600, 600, 4000, 700};
        DrawText(dc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    }

    // Runs a whole document and returns EndDoc's result, or the result of the first StartDoc or
    // EndPage that was not positive. Zero also stands for a context that could not be created, so
    // callers need only check for a value above 0. An early return destroys the context with its
    // document still open.
    int16_t Print(const char* documentName, int pages = 1) const {
        CDc dc = Open();
        if (!dc)
            return 0;
        DOCINFO info{sizeof(DOCINFO), documentName, nullptr};
        int16_t started = StartDoc(dc.get(), &info);
        if (started <= 0)
            return started;
        for (int page = 1; page <= pages; ++page) {
            DrawPage(dc.get(), "page " + std::to_string(page));
            int16_t ended = EndPage(dc.get());
            if (ended <= 0)
                return ended;
        }
        return EndDoc(dc.get());
    }

    bool IsPdf() const { return std::string(GetParam().driver) == "PDF"; }

    testsupport::TempWindowsDir m_home;
};

} // namespace

// The number goes between the printed file's name and the extension, so the second print gives
// "notes.txt (2).pdf". Counting starts at 2 because the first file has no number.
TEST_P(CFileDriverTest, TheDocumentIsNamedAfterThePrintedFileAndNeverReplacesOne) {
    ASSERT_GT(Print("Quorvel: notes.txt"), 0);
    ASSERT_GT(Print("Quorvel: notes.txt"), 0);
    ASSERT_GT(Print("Quorvel: notes.txt"), 0);
    EXPECT_EQ(ListDir(Port()),
              Sorted({Named("notes.txt"), Named("notes.txt (2)"), Named("notes.txt (3)")}));

    // A file that was there before keeps its bytes.
    testsupport::WriteFile(Output(Named("report")), "mine");
    ASSERT_GT(Print("Quorvel: report"), 0);
    EXPECT_EQ(testsupport::ReadFile(Output(Named("report"))), "mine");
    EXPECT_TRUE(FileExists(Output(Named("report (2)"))));

    if (IsPdf()) {
        EXPECT_EQ(testsupport::PdfPageCount(Output(Named("notes.txt (2)"))), 1);
        EXPECT_NE(testsupport::PdfText(Output(Named("notes.txt"))).find("page 1"),
                  std::string::npos);
    } else {
        std::string ps = testsupport::ReadFile(Output(Named("notes.txt")));
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(ps.rfind("%!PS-Adobe", 0), 0u);
        EXPECT_NE(ps.find("%%Title: Quorvel: notes.txt"), std::string::npos);
        EXPECT_NE(ps.find("%%Pages: 1"), std::string::npos);
    }
}

TEST_P(CFileDriverTest, EveryPageIsInTheDocument) {
    ASSERT_GT(Print("Quorvel: three.txt", 3), 0);
    if (IsPdf()) {
        EXPECT_EQ(testsupport::PdfPageCount(Output(Named("three.txt"))), 3);
        std::string text = testsupport::PdfText(Output(Named("three.txt")));
        EXPECT_NE(text.find("page 3"), std::string::npos);
    } else {
        EXPECT_NE(testsupport::ReadFile(Output(Named("three.txt"))).find("%%Pages: 3"),
                  std::string::npos);
    }
}

// All five names fall back to "document", so the numbering for names already taken applies to them
// too and runs up to (5).
TEST_P(CFileDriverTest, NamesThatAreNotPlainFileNamesAreReplaced) {
    for (const char* name : {"Quorvel: ../escape", "Quorvel: ", "", "Quorvel: ..", "a/b"})
        ASSERT_GT(Print(name), 0) << name;
    EXPECT_EQ(ListDir(Port()),
              Sorted({Named("document"), Named("document (2)"), Named("document (3)"),
                      Named("document (4)"), Named("document (5)")}));
    // The port is "out" inside the home, so "../escape" followed literally would have put the file
    // directly in the home.
    EXPECT_FALSE(FileExists(m_home.File(Named("escape"))));

    // A name without the "Quorvel: " prefix is used whole, as long as it can be a file name.
    ASSERT_GT(Print("Some other program's document"), 0);
    EXPECT_TRUE(FileExists(Output(Named("Some other program's document"))));
}

TEST_P(CFileDriverTest, TheFolderIsCreatedWhenMissing) {
    const std::string deep = m_home.File("a/b/c");
    CDc dc(CreateDC(GetParam().driver, "dev", deep.c_str(), nullptr));
    DOCINFO info{sizeof(DOCINFO), "Quorvel: deep.txt", nullptr};
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    DrawPage(dc.get(), "deep");
    ASSERT_GT(EndPage(dc.get()), 0);
    ASSERT_GT(EndDoc(dc.get()), 0);
    EXPECT_TRUE(FileExists(deep + "/" + Named("deep.txt")));
}

// The failure shows at StartDoc. No document is open after it, so the page and end calls fail as
// well, and the plain file in the way keeps its content.
TEST_P(CFileDriverTest, APortThatIsNotAFolderFailsTheDocument) {
    testsupport::WriteFile(m_home.File("plain"), "x");
    CDc dc(CreateDC(GetParam().driver, "dev", m_home.File("plain").c_str(), nullptr));
    DOCINFO info{sizeof(DOCINFO), "Quorvel: x.txt", nullptr};
    EXPECT_EQ(StartDoc(dc.get(), &info), SP_ERROR);
    EXPECT_EQ(StartPage(dc.get()), SP_ERROR);
    EXPECT_EQ(EndDoc(dc.get()), SP_ERROR);
    EXPECT_EQ(testsupport::ReadFile(m_home.File("plain")), "x");
}

TEST_P(CFileDriverTest, UntilEndDocOnlyAHiddenFileExists) {
    CDc dc = Open();
    DOCINFO info{sizeof(DOCINFO), "Quorvel: pending.txt", nullptr};
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    DrawPage(dc.get(), "pending");
    ASSERT_GT(EndPage(dc.get()), 0);
    std::vector<std::string> during = ListDir(Port());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0][0], '.');
    ASSERT_GT(EndDoc(dc.get()), 0);
    EXPECT_EQ(ListDir(Port()), std::vector<std::string>{Named("pending.txt")});
    // An ordinary file of the user's, readable as the umask allows, not a private
    // temporary one.
    const mode_t mask = umask(022);
    // The umask can be read only by setting it, so the old value is put back at once. With a mask
    // of 022 the check below expects 0666 & ~022 = 0644.
    umask(mask);
    struct stat file;
    ASSERT_EQ(stat(Output(Named("pending.txt")).c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0666 & ~mask);
}

TEST_P(CFileDriverTest, WhatAKilledRunWasWritingIsRemovedByTheNextDocument) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CDc dc = Open();
        DOCINFO info{sizeof(DOCINFO), "Quorvel: killed.txt", nullptr};
        StartDoc(dc.get(), &info);
        DrawPage(dc.get(), "never finished");
        EndPage(dc.get());
        // SIGKILL cannot be caught, so no destructor or exit handler runs and the unfinished file
        // stays behind, which is the state the parent needs.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The temporary file's name carries the process id of its writer, which is how the parent
    // knows the child's file.
    const std::string left = ".quorvel-" + std::to_string(child) + "-";
    std::vector<std::string> before = ListDir(Port());
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].rfind(left, 0), 0u) << before[0];

    // A document that a running process is writing stays, and so does anything that is
    // not a temporary document.
    const std::string running = ".quorvel-" + std::to_string(getppid()) + "-abcdefgh.part";
    // This name has the pattern of a temporary document, but its process has ended and nobody
    // holds a lock on it, so it must go along with the killed child's file.
    const std::string gone = ".quorvel-" + std::to_string(testsupport::GoneProcessId()) + "-x.part";
    for (const std::string& name :
         {running, gone, std::string(".quorvel-old.part"), std::string("notes.part")})
        testsupport::WriteFile(Output(name), "x");
    // Its writer holds it locked, whatever process id its name carries.
    int held = open(Output(running).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file description, so it also holds against another open of the
    // file within this same process. It must stay held until Print has returned, hence the close
    // only after it.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_GT(Print("Quorvel: next.txt"), 0);
    close(held);
    EXPECT_EQ(ListDir(Port()),
              Sorted({running, ".quorvel-old.part", "notes.part", Named("next.txt")}));
}

// Covers three ways for a document to end without a file: an abort, an end with no pages, and the
// deletion of its context. Each block has its own context, destroyed at the closing brace, and the
// folder must be empty each time.
TEST_P(CFileDriverTest, DocumentsThatDoNotCompleteLeaveNothing) {
    {
        // Aborted after a page.
        CDc dc = Open();
        DOCINFO info{sizeof(DOCINFO), "Quorvel: aborted.txt", nullptr};
        ASSERT_GT(StartDoc(dc.get(), &info), 0);
        DrawPage(dc.get(), "aborted");
        ASSERT_GT(EndPage(dc.get()), 0);
        EXPECT_GT(AbortDoc(dc.get()), 0);
        EXPECT_EQ(EndDoc(dc.get()), SP_ERROR); // nothing open any more
        EXPECT_TRUE(ListDir(Port()).empty());
    }
    {
        // Ended without a page: a success, but no file.
        CDc dc = Open();
        DOCINFO info{sizeof(DOCINFO), "Quorvel: empty.txt", nullptr};
        ASSERT_GT(StartDoc(dc.get(), &info), 0);
        EXPECT_GT(EndDoc(dc.get()), 0);
        EXPECT_TRUE(ListDir(Port()).empty());
    }
    {
        // The context deleted with its document open, in the middle of a page.
        CDc dc = Open();
        DOCINFO info{sizeof(DOCINFO), "Quorvel: deleted.txt", nullptr};
        ASSERT_GT(StartDoc(dc.get(), &info), 0);
        DrawPage(dc.get(), "first");
        ASSERT_GT(EndPage(dc.get()), 0);
        // No EndPage follows, so the context goes away at the end of this block with one page
        // finished and a second one open.
        DrawPage(dc.get(), "second");
    }
    EXPECT_TRUE(ListDir(Port()).empty());

    // And the context still works for the next document after an aborted one.
    CDc dc = Open();
    DOCINFO info{sizeof(DOCINFO), "Quorvel: again.txt", nullptr};
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    EXPECT_GT(AbortDoc(dc.get()), 0);
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    DrawPage(dc.get(), "again");
    ASSERT_GT(EndPage(dc.get()), 0);
    ASSERT_GT(EndDoc(dc.get()), 0);
    EXPECT_EQ(ListDir(Port()), std::vector<std::string>{Named("again.txt")});
}

// Goes through the states in order: no document, a document without a page, and an open page. A
// refused call must not disturb the open document, which is why the file is still expected at the
// end.
TEST_P(CFileDriverTest, CallsOutOfOrderFail) {
    CDc dc = Open();
    EXPECT_EQ(StartPage(dc.get()), SP_ERROR);
    EXPECT_EQ(EndPage(dc.get()), SP_ERROR);
    EXPECT_EQ(EndDoc(dc.get()), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc.get()), SP_ERROR);
    DOCINFO info{sizeof(DOCINFO), "Quorvel: order.txt", nullptr};
    ASSERT_GT(StartDoc(dc.get(), &info), 0);
    EXPECT_EQ(StartDoc(dc.get(), &info), SP_ERROR);
    EXPECT_EQ(EndPage(dc.get()), SP_ERROR);
    ASSERT_GT(StartPage(dc.get()), 0);
    EXPECT_EQ(StartPage(dc.get()), SP_ERROR);
    // EndDoc with the page still open finishes that page.
    ASSERT_GT(EndDoc(dc.get()), 0);
    EXPECT_EQ(ListDir(Port()), std::vector<std::string>{Named("order.txt")});
}

// The printing runs in a child with a small file-size limit; a write beyond it fails
// with EFBIG, which is a full disk to the printer.
TEST_P(CFileDriverTest, AWriteFailureIsReportedAsOutOfDiskAndLeavesNothing) {
    const std::string port = Port();
    const char* driver = GetParam().driver;
    const rlim_t limit = rlim_t(GetParam().sizeLimit);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // A failed expectation in the child would not reach the parent's results, so the child reports
    // through its exit status: 0 for out of disk, 2 for a failed setup, 3 for no error, and 10
    // minus the code for another error, so -1 gives 11.
    if (child == 0) {
        CDc dc(CreateDC(driver, "dev", port.c_str(), nullptr));
        DOCINFO info{sizeof(DOCINFO), "Quorvel: big.txt", nullptr};
        CFont font = MakeFont("Courier New", 80, 40);
        SelectObject(dc.get(), font.Get());
        POINT size;
        GetTextExtentPoint(dc.get(), "x", 1, &size); // fonts are found before the limit
        if (!dc || StartDoc(dc.get(), &info) <= 0)
            _exit(2);
        // The default action of SIGXFSZ would kill the child at the first write past the limit.
        // Ignored, it lets the write return an error that the driver can report.
        signal(SIGXFSZ, SIG_IGN);
        // The limit holds for the whole process and, with the hard limit lowered too, an ordinary
        // process cannot raise it again. This is why the printing needs a child of its own.
        struct rlimit small = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        int16_t failure = 0;
        std::string line(70, 'x');
        // The error may appear when a page ends or only when the document does, depending on when
        // the driver writes. The first one is kept, and a failed page ends the loop.
        for (int page = 0; page < 2 && !failure; ++page) {
            StartPage(dc.get());
            for (int16_t y = 0; y < 40; ++y) {
                line[0] = char('a' + y % 26);
                RECT rect{100, int16_t(100 + y * 80), 3000, int16_t(180 + y * 80)};
                DrawText(dc.get(), line.c_str(), -1, &rect, DT_SINGLELINE | DT_NOCLIP);
            }
            int16_t ended = EndPage(dc.get());
            if (ended < 0)
                failure = ended;
        }
        int16_t ended = EndDoc(dc.get());
        if (!failure)
            failure = ended;
        SelectObject(dc.get(), nullptr);
        // Leaves without running destructors or exit handlers. Returning from the test instead
        // would have the child remove the temporary home that the parent still checks, and go on
        // with the remaining tests.
        _exit(failure == SP_OUTOFDISK ? 0 : failure < 0 ? 10 - failure : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + code: another printing error; 3: success";
    // The message is built only when the check fails, so front() is called only on a list that has
    // an entry.
    EXPECT_TRUE(ListDir(Port()).empty()) << ListDir(Port()).front();
}

INSTANTIATE_TEST_SUITE_P(Drivers, CFileDriverTest,
                         testing::Values(CDriverCase{"PDF", ".pdf", 1500},
                                         CDriverCase{"PSCRIPT", ".ps", 1500}),
                         [](const testing::TestParamInfo<CDriverCase>& info) {
                             // The driver's name becomes the last part of the test's name in place
                             // of an index. GoogleTest accepts only letters, digits and
                             // underscores here.
                             return std::string(info.param.driver);
                         });

TEST(FolderPort, AnEmptyPortIsTheDocumentsFolderAndATildeIsHome) {
    testsupport::TempWindowsDir home; // sets HOME and XDG_DOCUMENTS_DIR
    // Both rounds print the same document name. They go to different folders, so neither file gets
    // a number.
    for (const char* port : {"", "~/printed"}) {
        CDc dc(CreateDC("PDF", "PDF", port, nullptr));
        DOCINFO info{sizeof(DOCINFO), "Quorvel: where.txt", nullptr};
        ASSERT_GT(StartDoc(dc.get(), &info), 0) << port;
        // Nothing is drawn, but a started page is enough for a file; only a document without any
        // page leaves none.
        StartPage(dc.get());
        ASSERT_GT(EndPage(dc.get()), 0);
        ASSERT_GT(EndDoc(dc.get()), 0);
    }
    EXPECT_TRUE(FileExists(home.File("Documents/where.txt.pdf")));
    EXPECT_TRUE(FileExists(home.File("printed/where.txt.pdf")));
}

// The prefix counts only with its space, so "Quorvel:notes.txt" stays whole. A slash anywhere in
// the name leads to "document", not to the part after it. The result comes without the extension
// that is passed in.
TEST(DocumentFileName, TakesThePrintedFilesNameOrASafeOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"Quorvel: notes.txt", "notes.txt"},
        {"Quorvel: .profile", ".profile"},
        {"Quorvel: a name with spaces & (marks)", "a name with spaces & (marks)"},
        {"Quorvel:notes.txt", "Quorvel:notes.txt"},
        {"Other: notes.txt", "Other: notes.txt"},
        {"Quorvel: ", "document"},
        {"", "document"},
        {"Quorvel: .", "document"},
        {"Quorvel: ..", "document"},
        {"Quorvel: dir/file", "document"},
        {"/etc/passwd", "document"},
        {"Quorvel: café.txt", "café.txt"},
        {"Quorvel: caf\xe9.txt", "café.txt"}, // not UTF-8: its ANSI characters
        {"Quorvel: a\nb.txt", "a b.txt"},
    };
    for (const auto& [document, file] : cases)
        EXPECT_EQ(DocumentFileName(document, ".pdf"), file) << document;
}

TEST(DocumentFileName, LongNamesAreCutToAValidNameWithRoomForANumber) {
    std::string longName = "Quorvel: ";
    for (int i = 0; i < 150; ++i)
        longName += "\xc3\xa9"; // é in UTF-8: 300 bytes in all
    std::string name = DocumentFileName(longName, ".pdf");
    // The suffix " (9999).pdf" takes 11 bytes, so the name itself may have at most 244 of the 255
    // bytes that common file systems allow.
    EXPECT_LE(name.size() + std::string(" (9999).pdf").size(), 255u);
    // Guards against cutting far more than needed, or falling back to a short name such as
    // "document".
    EXPECT_GT(name.size(), 200u);
    // Every character here takes two bytes, so an odd size would mean that half of one was left at
    // the end.
    EXPECT_EQ(name.size() % 2, 0u); // not cut within a character
}
