/*
 * Pins down how INI files are read and written, mostly by writing exact bytes, calling the profile
 * functions and comparing the returned text or the whole file afterwards. The first group uses a
 * fixture around one file in a temporary folder and covers matching, layout, truncation, refused
 * input, caching, batches, and writers that run in parallel or fail. The second group covers
 * WIN.INI, which comes into being on first use, and the folder in which plain file names are
 * looked up. Tests that fork report through the child's exit status, and those of the second group
 * change environment variables and so depend on their temporary folder being set up first.
 */
#include "platform/core/PrivateProfile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::FileExists;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::TempWindowsDir;
using testsupport::WriteFile;

// Each test gets a new object of this class and with it a folder of its own. The helpers reach the
// same file in two ways: directly by its full path, to set or check bytes, and by the plain name
// "test.ini" through the functions under test.
class ProfileFunctionsTest : public testing::Test {
protected:
    std::string Path() const { return m_dir.File("test.ini"); }
    void SetFile(const std::string& bytes) const { WriteFile(Path(), bytes); }
    std::string FileText() const { return ReadFile(Path()); }

    // Returns exactly as many characters as the call reports, so NULs between listed names are
    // kept. The default "none" lets a test tell a missing key from one whose value is empty.
    std::string Get(const char* section, const char* key, const char* defaultValue = "none",
                    int size = 4096) const {
        std::vector<char> buffer(size_t(size) + 1, 'x');
        int length =
            GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, "test.ini");
        return std::string(buffer.data(), size_t(length));
    }
    // A null value deletes the key, and a null key deletes the whole section.
    BOOL Put(const char* section, const char* key, const char* value) const {
        return WritePrivateProfileString(section, key, value, "test.ini");
    }

    TempWindowsDir m_dir;
};

TEST_F(ProfileFunctionsTest, NamesMatchWithoutCaseAndTheFirstMatchWins) {
    SetFile("[Fonts]\nFace=Courier\nFACE=Arial\n[Other]\nColour=red\n[FONTS]\nSize=10\n");
    EXPECT_EQ(Get("fonts", "face"), "Courier");
    EXPECT_EQ(Get("FONTS", "FaCe"), "Courier");
    // The second "fonts" section is never reached.
    EXPECT_EQ(Get("Fonts", "Size"), "none");
    EXPECT_EQ(Get("other", "COLOUR"), "red");
    EXPECT_EQ(Get("Missing", "Face", "dflt"), "dflt");
    // A null default reads as an empty string.
    EXPECT_EQ(Get("Fonts", "Missing", nullptr), "");
}

TEST_F(ProfileFunctionsTest, BlanksAroundNamesAndValuesAreTrimmed) {
    SetFile("  [ Print Jobs ]  \n\t Left Margin \t=\t 1 inch \t\nEmpty =   \n");
    // The blank inside the value stays; those around it and around the names go. The names asked
    // for are trimmed the same way, as the next check shows.
    EXPECT_EQ(Get("Print Jobs", "Left Margin"), "1 inch");
    EXPECT_EQ(Get("  Print Jobs ", " Left Margin  "), "1 inch");
    // The key exists, so its empty value is returned and not the default.
    EXPECT_EQ(Get("Print Jobs", "Empty"), "");
}

TEST_F(ProfileFunctionsTest, NewSectionsAndKeysAreWrittenWithoutTheBlanksAroundTheirNames) {
    EXPECT_EQ(Put("_Draft ", " Name\t", "v"), TRUE);
    EXPECT_EQ(Put("\tOther", "k", "w"), TRUE);
    // A blank line is put between an existing section and a new one, but none at the top of a new
    // file.
    EXPECT_EQ(FileText(), "[_Draft]\nName=v\n\n[Other]\nk=w\n");
    EXPECT_EQ(Get("_Draft", "Name"), "v");
    EXPECT_EQ(ProfileName("  Brouillon \t"), "Brouillon");
    // Blanks inside a name are part of it, even two in a row.
    EXPECT_EQ(ProfileName("Two  words"), "Two  words");
}

TEST_F(ProfileFunctionsTest, RewritesKeepCommentsAndOddLinesAndPlaceNewKeys) {
    SetFile("; written by hand\n"
            "stray line before any section\n"
            "[First]\n"
            "a=1\n"
            "; about b\n"
            "b=2\n"
            "; trailing comment\n"
            "\n"
            "\n"
            "[Second]\n"
            "garbage without equals\n"
            "x=9\n");
    // A new key goes after the section's last key, here b, and so ahead of the trailing comment
    // and the blank lines that set off the next section.
    EXPECT_EQ(Put("First", "c", "3"), TRUE);
    // Finds the existing a in spite of the case and replaces its value; the file keeps its own
    // spelling of both names.
    EXPECT_EQ(Put("FIRST", "A", "one"), TRUE);
    EXPECT_EQ(Put("Third", "t", "new"), TRUE);
    // Deleting a section that does not exist succeeds and must not add one.
    EXPECT_EQ(Put("Empty", nullptr, nullptr), TRUE);
    EXPECT_EQ(FileText(), "; written by hand\n"
                          "stray line before any section\n"
                          "[First]\n"
                          "a=one\n"
                          "; about b\n"
                          "b=2\n"
                          "c=3\n"
                          "; trailing comment\n"
                          "\n"
                          "\n"
                          "[Second]\n"
                          "garbage without equals\n"
                          "x=9\n"
                          "\n"
                          "[Third]\n"
                          "t=new\n");
    // A line without an equals sign is kept in the file but is no key.
    EXPECT_EQ(Get("Second", "garbage without equals"), "none");
}

TEST_F(ProfileFunctionsTest, NewKeyOfASectionWithoutKeysFollowsItsHeader) {
    SetFile("[Empty]\n; nothing yet\n[Next]\nk=v\n");
    // With no key to follow, the new one goes right under the header and ahead of the comment.
    EXPECT_EQ(Put("Empty", "first", "1"), TRUE);
    EXPECT_EQ(FileText(), "[Empty]\nfirst=1\n; nothing yet\n[Next]\nk=v\n");
}

TEST_F(ProfileFunctionsTest, DeletesAKeyAndASectionWithAllItsLines) {
    SetFile("; top\n[Keep]\nk=1\n[Gone]\na=1\n; inside gone\nodd line\nb=2\n\n"
            "[Keep2]\nk=2\nk2=3\n");
    // The blank line before the header belongs to the section above it and is untouched here.
    EXPECT_EQ(Put("keep2", "K", nullptr), TRUE);
    EXPECT_EQ(FileText(),
              "; top\n[Keep]\nk=1\n[Gone]\na=1\n; inside gone\nodd line\nb=2\n\n[Keep2]\nk2=3\n");
    // The section reaches from its header to the next one, so its comment, its odd line and the
    // blank line at its end go with it.
    EXPECT_EQ(Put("GONE", nullptr, nullptr), TRUE);
    EXPECT_EQ(FileText(), "; top\n[Keep]\nk=1\n[Keep2]\nk2=3\n");
    EXPECT_EQ(Get("Gone", "a"), "none");
    // Deleting what is not there changes nothing and is no failure.
    EXPECT_EQ(Put("Keep", "absent", nullptr), TRUE);
    EXPECT_EQ(Put("Absent", nullptr, nullptr), TRUE);
    EXPECT_EQ(FileText(), "; top\n[Keep]\nk=1\n[Keep2]\nk2=3\n");
}

TEST_F(ProfileFunctionsTest, DeletingAKeyRemovesItsDuplicatesToo) {
    SetFile("[S]\nk=first\nK=second\nother=1\n");
    // Were just the first line removed, the second would come to light and the read below would
    // give "second".
    EXPECT_EQ(Put("S", "k", nullptr), TRUE);
    EXPECT_EQ(Get("S", "k"), "none");
    EXPECT_EQ(Get("S", "other"), "1");
}

TEST_F(ProfileFunctionsTest, NullKeyListsKeyNamesInFileOrder) {
    SetFile("[List]\nzeta=1\n; gamma=3\nalpha=2\nodd\n  Mid Key = 4\n[Next]\nn=1\n");
    // Each name is followed by a NUL: 5 bytes for zeta, 6 for alpha and 8 for Mid Key make 19. The
    // comment and the line without an equals sign are not listed, and the default is not used.
    std::string list = Get("list", nullptr, "ignored");
    EXPECT_EQ(list, std::string("zeta\0alpha\0Mid Key\0", 19));
    // With no section either, the section names.
    EXPECT_EQ(Get(nullptr, nullptr), std::string("List\0Next\0", 10));
}

TEST_F(ProfileFunctionsTest, ReadsAreCutToTheBuffer) {
    SetFile("[S]\nvalue=abcdef\n[L]\nalpha=1\nbeta=2\n[NoKeys]\n");
    struct Case {
        const char* section;
        const char* key;
        const char* dflt;
        int size;
        int result;
        std::string bytes; // the buffer's first size bytes afterwards
    };
    // A cut value returns size - 1 and ends in one NUL. A cut list returns size - 2 and ends in
    // two, so that it still reads as a list: at size 11 there is room for "alpha", its NUL and
    // "bet", which makes 9.
    const Case cases[] = {
        {"S", "value", "", 7, 6, std::string("abcdef\0", 7)},
        {"S", "value", "", 6, 5, std::string("abcde\0", 6)},
        {"S", "value", "", 1, 0, std::string("\0", 1)},
        {"S", "missing", "dflt", 4, 3, std::string("dfl\0", 4)},
        // The list "alpha\0beta\0" and its final NUL take 12 bytes.
        {"L", nullptr, "", 12, 11, std::string("alpha\0beta\0\0", 12)},
        {"L", nullptr, "", 11, 9, std::string("alpha\0bet\0\0", 11)},
        {"L", nullptr, "", 8, 6, std::string("alpha\0\0\0", 8)},
        {"L", nullptr, "", 2, 0, std::string("\0\0", 2)},
        {"L", nullptr, "", 1, 0, std::string("\0", 1)},
        {"NoKeys", nullptr, "", 5, 0, std::string("\0\0", 2)},
        {"Absent", nullptr, "", 5, 0, std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key ? c.key : "(keys)") + " size " + std::to_string(c.size));
        // Four bytes more than the function is told of, all filled with x, show whether it writes
        // past the given size.
        std::string buffer(size_t(c.size) + 4, 'x');
        EXPECT_EQ(
            GetPrivateProfileString(c.section, c.key, c.dflt, buffer.data(), c.size, "test.ini"),
            c.result);
        EXPECT_EQ(buffer.substr(0, c.bytes.size()), c.bytes);
        // Nothing is written beyond the given size.
        EXPECT_EQ(buffer.substr(size_t(c.size)), "xxxx");
    }
    // With a size of 0 not even a final NUL may be written, and a null buffer reads as nothing
    // whatever size is given.
    char untouched[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetPrivateProfileString("S", "value", "", untouched, 0, "test.ini"), 0);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
    EXPECT_EQ(GetPrivateProfileString("S", "value", "", nullptr, 10, "test.ini"), 0);
}

TEST_F(ProfileFunctionsTest, IntegersReadAsTheirLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int16_t expected;
    };
    // The number is the leading digits with an optional sign, cut to its low 16 bits and taken as
    // signed: 40000 - 65536 = -25536, and 65537 - 65536 = 1. Reading stops at the first other
    // character, so 0x1F gives 0, and so does a sign with a blank after it.
    const Case table[] = {
        {"-25", -25},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  +7", 7},
        {"0x1F", 0},
        {"007", 7},
        {"32767", 32767},
        {"-32768", -32768},
        {"40000", -25536},
        {"65537", 1},
        {"- 5", 0},
        // 10^20 mod 65536 = 0, so its low 16 bits are 0.
        {"100000000000000000000", 0},
        {"100000000000000000001", 1},
    };
    std::string file = "[N]\n";
    // Every text gets a key of its own, k0, k1 and so on, because the first of several equal keys
    // would hide the others.
    for (size_t i = 0; i < std::size(table); ++i)
        file += "k" + std::to_string(i) + "=" + table[i].text + "\n";
    SetFile(file);
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].text);
        std::string key = "k" + std::to_string(i);
        EXPECT_EQ(GetPrivateProfileInt("N", key.c_str(), 99, "test.ini"), table[i].expected);
    }
    // The default stands in for a missing key or section. A key that is there without a number
    // gives 0, as the table's empty text shows.
    EXPECT_EQ(GetPrivateProfileInt("N", "absent", 99, "test.ini"), 99);
    EXPECT_EQ(GetPrivateProfileInt("Absent", "k0", -3, "test.ini"), -3);
}

TEST_F(ProfileFunctionsTest, OddFilesReadAndKeepTheirForm) {
    // Three times 2^20 characters in one line, far beyond what a fixed line buffer would hold.
    const std::string megabyte(3 << 20, 'm');
    struct Case {
        const char* name;
        std::string before;
        std::string after; // after writing [S] added=1
    };
    // The added line takes the line ending the file uses, a byte-order mark does not hide the
    // first header, and a last line without a newline gets one before the new line follows. A
    // value reads up to a NUL, yet the bytes behind it stay in the file.
    const Case cases[] = {
        {"CRLF", "[S]\r\nk=v\r\n; note\r\n", "[S]\r\nk=v\r\nadded=1\r\n; note\r\n"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "\xEF\xBB\xBF[S]\nk=v\nadded=1\n"},
        {"no final newline", "[S]\nk=v", "[S]\nk=v\nadded=1\n"},
        {"NUL bytes", std::string("[S]\nbin\0ary\nk=v\0tail\n", 21),
         std::string("[S]\nbin\0ary\nk=v\0tail\nadded=1\n", 29)},
        {"megabyte line", "[S]\n" + megabyte + "\nk=v\n", "[S]\n" + megabyte + "\nk=v\nadded=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFile(c.before);
        EXPECT_EQ(Get("S", "k"), "v");
        EXPECT_EQ(Put("S", "added", "1"), TRUE);
        // Compared as a flag: a failure must not print megabytes.
        EXPECT_TRUE(FileText() == c.after);
        EXPECT_EQ(Get("S", "added"), "1");
    }
    // A value of megabytes reads whole when the buffer is large enough.
    SetFile("[Big]\nvalue=" + megabyte + "\n");
    // One more than the value's length leaves room for the final NUL.
    EXPECT_EQ(Get("Big", "value", "", int(megabyte.size()) + 1), megabyte);
}

TEST_F(ProfileFunctionsTest, RefusesWhatWouldNotReadBackAndLeavesTheFileAlone) {
    const std::string before = "[Settings]\nOffice=\n[Quorvel]\nSetup=Office\n";
    SetFile(before);
    // Written as it stands, this key would become three lines, the middle one a section header,
    // and the value would end up in another section.
    EXPECT_EQ(Put("Settings", "a\n[Quorvel]\nSetup", "evil"), FALSE);
    EXPECT_EQ(Put("Settings", "k", "line\r\nbreak"), FALSE);
    EXPECT_EQ(Put("Bad\nSection", "k", "v"), FALSE);
    // The line would be split at its first equals sign and read back as key a with the value "b=".
    EXPECT_EQ(Put("Settings", "a=b", ""), FALSE);
    // A line that starts with a semicolon reads back as a comment.
    EXPECT_EQ(Put("Settings", "; hidden", ""), FALSE);
    // The line would be "[x=y]", which starts and ends like a section header.
    EXPECT_EQ(Put("Settings", "[x", "y]"), FALSE);
    EXPECT_EQ(FileText(), before);
    // What can be stored faithfully is.
    EXPECT_EQ(Put("_a]b", "[draft]", ""), TRUE);
    EXPECT_EQ(Put("Settings", "[draft]", ""), TRUE);
    EXPECT_EQ(Get("_a]b", "[draft]"), "");
    // Seven bytes for Office and eight for [draft], each with its NUL, make 15.
    EXPECT_EQ(Get("Settings", nullptr), std::string("Office\0[draft]\0", 15));
    EXPECT_EQ(Get("Quorvel", "Setup"), "Office");
}

// Every write reads the file, changes it and replaces it, so two writers that overlapped without
// waiting for each other would drop one another's keys. Real processes are used because that
// waiting has to work between processes.
TEST_F(ProfileFunctionsTest, ParallelWritersInOtherProcessesLoseNothing) {
    SetFile("[Shared]\n");
    constexpr int kWriters = 4;
    constexpr int kWrites = 30;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Failures are counted and handed over as the exit status, since a failed gtest check
            // in the child would not reach the parent's results.
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
                // A new key each time makes the section grow, while the key in Counter is replaced
                // over and over, so both adding and replacing are tried under contention.
                failures += !Put("Shared", key.c_str(), std::to_string(i).c_str());
                failures +=
                    !Put("Counter", ("w" + std::to_string(w)).c_str(), std::to_string(i).c_str());
            }
            // _exit ends the child without running destructors or the rest of the test program,
            // which belong to the parent.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kWrites; ++i) {
            std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
            EXPECT_EQ(Get("Shared", key.c_str()), std::to_string(i)) << key;
        }
        // Within one process the writes are in order, so the last value, 29, must be the one that
        // stays.
        EXPECT_EQ(Get("Counter", ("w" + std::to_string(w)).c_str()), std::to_string(kWrites - 1));
    }
    // No temporary file is left behind.
    EXPECT_EQ(ListDir(m_dir.Path()), (std::vector<std::string>{"test.ini", "test.ini.lock"}));
}

// The new text must be written completely before it takes the old file's place. Otherwise an error
// halfway would leave a cut file behind.
TEST_F(ProfileFunctionsTest, AWriteThatCannotCompleteLeavesTheOldFileWhole) {
    const std::string before = "[S]\n; keep me\nk=" + std::string(200, 'v') + "\n";
    SetFile(before);
    // The size limit applies to a whole process, and lowering its hard value cannot be undone
    // without privilege, so it is set in a child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A full disk, as far as this process is concerned.
        std::signal(SIGXFSZ, SIG_IGN);
        // No file can be written past 64 bytes, and the text to be written has over 200. SIGXFSZ
        // is ignored because by default it would end the process before write could return an
        // error.
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        BOOL result = Put("S", "new", "value");
        // 1 means the write claimed success, 2 that it failed with some other error, and 0 that it
        // failed with EFBIG. errno is looked at directly after the call, before anything can
        // change it.
        _exit(result != FALSE ? 1 : errno != EFBIG ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the write reported success";
    EXPECT_NE(WEXITSTATUS(status), 2) << "errno does not say the file grew too large";
    EXPECT_EQ(FileText(), before);
    // The unfinished temporary file has been cleared away; the lock file stays.
    EXPECT_EQ(ListDir(m_dir.Path()), (std::vector<std::string>{"test.ini", "test.ini.lock"}));
}

TEST_F(ProfileFunctionsTest, AFileChangedInPlaceIsReadAgainAtOnce) {
    // The same size, written within the same moment: only the bytes tell them apart.
    for (const char* value : {"1", "2", "1", "3"}) {
        SetFile(std::string("[S]\nk=") + value + "\n");
        EXPECT_EQ(Get("S", "k"), value);
    }
    // Reading another file in between must neither return the first file's text nor disturb it.
    WriteFile(m_dir.File("other.ini"), "[S]\nk=other\n");
    std::string buffer(32, '\0');
    GetPrivateProfileString("S", "k", "", buffer.data(), 32, "other.ini");
    EXPECT_STREQ(buffer.c_str(), "other");
    EXPECT_EQ(Get("S", "k"), "3");
}

// A file read once is kept while it stays as it was; a change of the same size whose
// writer put the old timestamps back is still seen, since that changes the inode's time.
TEST_F(ProfileFunctionsTest, AChangeWithTheOldTimesPutBackIsReadAgain) {
    // The two entries are the access time and the modification time. The inode's change time
    // cannot be set this way.
    const struct timespec old[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    SetFile("[S]\nk=1\n");
    ASSERT_EQ(utimensat(AT_FDCWD, Path().c_str(), old, 0), 0);
    EXPECT_EQ(Get("S", "k"), "1");
    // Nothing changed since the last read, so this one may be answered from the kept copy; the
    // answer has to be the same.
    EXPECT_EQ(Get("S", "k"), "1");
    SetFile("[S]\nk=2\n");
    ASSERT_EQ(utimensat(AT_FDCWD, Path().c_str(), old, 0), 0);
    EXPECT_EQ(Get("S", "k"), "2");
    // Replaced by another file of the same size and times: another inode.
    WriteFile(m_dir.File("next.ini"), "[S]\nk=3\n");
    ASSERT_EQ(utimensat(AT_FDCWD, m_dir.File("next.ini").c_str(), old, 0), 0);
    // rename puts the other inode under the old name, so the size and the modification time match
    // and the inode number does not.
    ASSERT_EQ(rename(m_dir.File("next.ini").c_str(), Path().c_str()), 0);
    EXPECT_EQ(Get("S", "k"), "3");
}

// A read begun ahead gives the first read what reading then would: the file's values,
// the defaults for a file that is missing or no file at all (a FIFO, which must not hold
// the read up), and whatever a change made after it was begun.
TEST_F(ProfileFunctionsTest, AReadBegunAheadGivesWhatAReadThenWould) {
    const struct timespec old[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    std::string text;
    // Enough sections to give the read begun ahead some work; asking for the last one first needs
    // all of it to be finished.
    for (int i = 0; i < 2000; ++i)
        text += "[Setup " + std::to_string(i) + "]\nn=" + std::to_string(i) + "\n";
    SetFile(text);
    ASSERT_EQ(utimensat(AT_FDCWD, Path().c_str(), old, 0), 0);
    ReadPrivateProfileAhead("test.ini");
    EXPECT_EQ(Get("setup 1999", "n"), "1999");
    EXPECT_EQ(Get("Setup 0", "n"), "0");

    // Changed while the read begun ahead may still be going.
    ReadPrivateProfileAhead("test.ini");
    // The write must neither be lost nor be hidden by the older text which the read begun ahead
    // may have picked up.
    ASSERT_TRUE(Put("Setup 7", "n", "changed"));
    EXPECT_EQ(Get("Setup 7", "n"), "changed");

    ASSERT_EQ(unlink(Path().c_str()), 0);
    ReadPrivateProfileAhead("test.ini");
    // A missing file gives the defaults, and neither of the two reads creates it.
    EXPECT_EQ(Get("Setup 7", "n"), "none");
    EXPECT_FALSE(FileExists(Path()));

    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The test
    // would hang if either read opened it that way.
    ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);
    ReadPrivateProfileAhead("test.ini");
    EXPECT_EQ(Get("Setup 7", "n"), "none");
    // The FIFO has to go before SetFile, which would otherwise open it instead of making a regular
    // file.
    ASSERT_EQ(unlink(Path().c_str()), 0);

    SetFile("[Setup 7]\nn=new\n");
    EXPECT_EQ(Get("Setup 7", "n"), "new");
    ReadPrivateProfileAhead(""); // no file: nothing to read
    EXPECT_EQ(Get("Setup 7", "n"), "new");
}

// Thousands of sections are found by name, letter case ignored, the first of a name
// winning, in a file read once.
TEST_F(ProfileFunctionsTest, AnySectionOfThousandsIsFoundAndTheFirstOfANameWins) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "[Setup " + std::to_string(i) + "]\nn=" + std::to_string(i) + "\n";
    // A second section of the same name in another case, with a key the first one lacks, and a
    // last line without a newline.
    text += "[SETUP 7]\nn=again\nlate=1\n[Last]\nn=last";
    SetFile(text);
    const struct timespec old[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path().c_str(), old, 0), 0);
    struct Case {
        const char* section;
        const char* value;
    };
    // The names cover both ends of the file, another letter case, blanks around a name and the
    // repeated section. "Setup" alone must not match, since a name has to agree whole and not just
    // at its beginning.
    for (const Case& c : {Case{"Setup 0", "0"}, Case{"setup 2999", "2999"}, Case{"SETUP 7", "7"},
                          Case{" setup 1500 ", "1500"}, Case{"last", "last"},
                          Case{"Setup 3000", "none"}, Case{"Setup", "none"}}) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(Get(c.section, "n"), c.value);
    }
    // The key stands in the second section of that name. The search stops at the first and does
    // not go on to look for the key in the other.
    EXPECT_EQ(Get("Setup 7", "late"), "none");
}

TEST_F(ProfileFunctionsTest, ABatchIsOneRewriteAndARefusedChangeWritesNoneOfIt) {
    SetFile("[Settings]\nOld=\n\n[_Old]\nk=1\n");
    // The inode number is kept to compare after the commit.
    struct stat before {};
    ASSERT_EQ(stat(Path().c_str(), &before), 0);
    CProfileWriteBatch batch("test.ini");
    EXPECT_TRUE(batch.IsEmpty());
    // The changes follow the rules of single writes, with null for deletion, and are applied in
    // this order: New is placed after Old, and then Old is deleted.
    batch.Write("Settings", "New", "");
    batch.Write("_New", "a", "1");
    batch.Write("_New", "b", "2");
    batch.Write("_Old", nullptr, nullptr);
    batch.Write("Settings", "Old", nullptr);
    // Nothing reaches the file before the commit.
    EXPECT_EQ(FileText(), "[Settings]\nOld=\n\n[_Old]\nk=1\n");
    EXPECT_EQ(batch.Commit(), TRUE);
    // A successful commit empties the batch, so the same object can take the next set of changes.
    EXPECT_TRUE(batch.IsEmpty());
    EXPECT_EQ(FileText(), "[Settings]\nNew=\n\n[_New]\na=1\nb=2\n");
    // The file was replaced by a new one.
    struct stat after {};
    ASSERT_EQ(stat(Path().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);

    // This change would be fine by itself; it must not be written because the next one is refused.
    batch.Write("_New", "c", "3");
    batch.Write("_New", "d", "line\nbreak");
    EXPECT_EQ(batch.Commit(), FALSE);
    EXPECT_EQ(errno, EINVAL) << "a refused change";
    EXPECT_EQ(FileText(), "[Settings]\nNew=\n\n[_New]\na=1\nb=2\n");
    // A batch without changes has nothing to do and succeeds.
    EXPECT_EQ(CProfileWriteBatch("test.ini").Commit(), TRUE);
    EXPECT_EQ(ListDir(m_dir.Path()), (std::vector<std::string>{"test.ini", "test.ini.lock"}));
}

TEST_F(ProfileFunctionsTest, TemporaryFilesOfKilledWritersGoWithTheNextWrite) {
    SetFile("[S]\nk=v\n");
    // Temporary names are made of the file's name, ".tmp", a process number, a dash and a counter.
    // This one names a process that has ended, so the next write to test.ini may delete it.
    const std::string gone = "test.ini.tmp" + std::to_string(testsupport::GoneProcessId()) + "-0";
    // The parent process is sure to have a number in use while this test runs.
    const std::string running = "test.ini.tmp" + std::to_string(getppid()) + "-0";
    // The process is gone here as well, but the file belongs to another INI file and is not for a
    // write to test.ini to remove.
    const std::string other = "other.ini.tmp" + std::to_string(testsupport::GoneProcessId()) + "-0";
    for (const std::string& name : {gone, running, other, std::string("test.ini.tmpx-0")})
        WriteFile(m_dir.File(name), "[half");
    // A running writer holds its file locked.
    int held = open(m_dir.File(running).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock lasts until the descriptor is closed, which must come after the write that does the
    // clearing.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Put("S", "k", "w"), TRUE);
    close(held);
    // Just the first of the four is gone. The name with an x where the process number should be
    // does not fit the pattern and is left.
    EXPECT_EQ(ListDir(m_dir.Path()), (std::vector<std::string>{other, "test.ini", "test.ini.lock",
                                                               running, "test.ini.tmpx-0"}));
}

TEST_F(ProfileFunctionsTest, RewriteKeepsPermissionsAndSymbolicLinks) {
    SetFile("[S]\nk=v\n");
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    // A rewrite makes a new file, which would have default permissions unless the old ones were
    // carried over.
    EXPECT_EQ(Put("S", "k", "w"), TRUE);
    struct stat info {};
    ASSERT_EQ(stat(Path().c_str(), &info), 0);
    // The mask leaves the permission bits and drops those for the file's type.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    ASSERT_EQ(mkdir(m_dir.File("real").c_str(), 0700), 0);
    WriteFile(m_dir.File("real/linked.ini"), "[S]\nk=v\n");
    // The link's target is relative, so it counts from the folder the link is in.
    ASSERT_EQ(symlink("real/linked.ini", m_dir.File("linked.ini").c_str()), 0);
    EXPECT_EQ(WritePrivateProfileString("S", "k", "new", "linked.ini"), TRUE);
    // lstat looks at the link itself where stat would follow it. Putting the new file in the
    // link's place would turn it into a regular file and leave the real one with its old text.
    ASSERT_EQ(lstat(m_dir.File("linked.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(m_dir.File("real/linked.ini")), "[S]\nk=new\n");
}

TEST_F(ProfileFunctionsTest, AWriteIntoAMissingFolderFailsAndCreatesNothing) {
    // The path has slashes and so is used as given. Its folders are not made, unlike the default
    // folder, which appears on the first write.
    std::string path = m_dir.File("no/such/folder/x.ini");
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", path.c_str()), FALSE);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(FileExists(m_dir.File("no")));
    std::string buffer(16, 'x');
    // Reading from a file that cannot be there gives the default and its length, 4.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", buffer.data(), 16, path.c_str()), 4);
    EXPECT_EQ(std::string(buffer.c_str()), "dflt");
}

// ---------------------------------------------------------------------------------------

std::string ReadWinIni(const char* section, const char* key) {
    // Reads through the functions that take no file name and so use WIN.INI. If that file does not
    // exist yet, the call may create it, so asking for a value can have a lasting effect.
    std::string buffer(1024, '\0');
    int length = GetProfileString(section, key, "none", buffer.data(), int(buffer.size()));
    buffer.resize(size_t(length));
    return buffer;
}

// Stands in for the function that names the default printer, in the form name, driver, port.
std::string TestDevice() {
    return "Laser,PSCRIPT,LPT1:";
}

// The first read makes the file with a device line and then answers from it, so what is returned
// and what is stored agree.
TEST(SystemProfileTest, FirstReadCreatesWinIniNamingThePdfPrinter) {
    TempWindowsDir dir;
    ASSERT_FALSE(FileExists(dir.File("win.ini")));
    std::string expected = "PDF File,PDF," + dir.Path() + "/Documents/Quorvel";
    EXPECT_EQ(ReadWinIni("windows", "device"), expected);
    EXPECT_EQ(ReadFile(dir.File("win.ini")), "[windows]\ndevice=" + expected + "\n");
    // The file exists by now, and a missing key in it gives the default.
    EXPECT_EQ(GetProfileInt("windows", "absent", 12), 12);
}

TEST(SystemProfileTest, WithoutDocumentsFolderVariableTheHomeFolderIsUsed) {
    TempWindowsDir dir;
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(ReadWinIni("windows", "device"), "PDF File,PDF," + dir.Path() + "/Documents/Quorvel");
    // A relative folder is written as an absolute path.
    ASSERT_EQ(unlink(dir.File("win.ini").c_str()), 0);
    setenv("XDG_DOCUMENTS_DIR", "relative/docs", 1);
    std::string device = ReadWinIni("windows", "device");
    EXPECT_EQ(device.rfind("PDF File,PDF,/", 0), 0u) << device;
    // The expected ending has 21 characters. What stands before it depends on the current folder,
    // so the check above asks only for a leading slash.
    EXPECT_EQ(device.substr(device.size() - 21), "relative/docs/Quorvel");
}

TEST(SystemProfileTest, ADocumentsFolderThatCannotBeStoredGivesTheHomeFolder) {
    TempWindowsDir dir;
    // A line break cannot be stored in a value, so this folder cannot be named in the device line.
    setenv("XDG_DOCUMENTS_DIR", (dir.Path() + "/My\nDocuments").c_str(), 1);
    // A refused value on a first run leaves no WIN.INI behind.
    EXPECT_EQ(WriteProfileString("windows", "device", "a\nb"), FALSE);
    EXPECT_FALSE(FileExists(dir.File("win.ini")));
    // The fallback lies directly in the home folder, without Documents in between.
    const std::string expected = "PDF File,PDF," + dir.Path() + "/Quorvel";
    EXPECT_EQ(ReadWinIni("windows", "device"), expected);
    EXPECT_EQ(ReadFile(dir.File("win.ini")), "[windows]\ndevice=" + expected + "\n");
    // A refused value leaves an existing WIN.INI as it was, too.
    EXPECT_EQ(WriteProfileString("windows", "device", "a\rb"), FALSE);
    EXPECT_EQ(ReadWinIni("windows", "device"), expected);

    // When not even the home folder can be stored, no WIN.INI is made, so that a later run
    // can still name a printer.
    ASSERT_EQ(unlink(dir.File("win.ini").c_str()), 0);
    // Now both choices contain a line break. Reading gives the caller's default, and a file
    // without a device line would keep later runs from adding one.
    setenv("HOME", (dir.Path() + "/home\nfolder").c_str(), 1);
    EXPECT_EQ(ReadWinIni("windows", "device"), "none");
    EXPECT_FALSE(FileExists(dir.File("win.ini")));
}

TEST(SystemProfileTest, FirstWriteCreatesWinIniFromTheInstalledProvider) {
    TempWindowsDir dir;
    // The provider is asked while WIN.INI is being created, here by a write to a different
    // section. It is global, so it is taken out again at once and does not affect later tests.
    SetDefaultDeviceProvider(TestDevice);
    EXPECT_EQ(WriteProfileString("Ports", "LPT1:", "ready"), TRUE);
    SetDefaultDeviceProvider(nullptr);
    EXPECT_EQ(ReadFile(dir.File("win.ini")),
              "[windows]\ndevice=Laser,PSCRIPT,LPT1:\n\n[Ports]\nLPT1:=ready\n");
    // An existing WIN.INI is left as it is.
    WriteFile(dir.File("win.ini"), "[windows]\n");
    EXPECT_EQ(ReadWinIni("windows", "device"), "none");
    EXPECT_EQ(ReadFile(dir.File("win.ini")), "[windows]\n");
}

TEST(SystemProfileTest, WindowsDirectoryFollowsTheEnvironment) {
    TempWindowsDir dir;
    EXPECT_EQ(GetWindowsDirectory(), dir.Path());
    // A plain name is placed in the folder. A name with a slash in it is returned as it is,
    // whether absolute or relative.
    EXPECT_EQ(ProfilePath("quorvel.ini"), dir.Path() + "/quorvel.ini");
    EXPECT_EQ(ProfilePath("/etc/elsewhere.ini"), "/etc/elsewhere.ini");
    EXPECT_EQ(ProfilePath("sub/x.ini"), "sub/x.ini");

    // With the first variable gone the folder lies under XDG_CONFIG_HOME, and with that gone too,
    // as further down, under .config in the home folder.
    unsetenv("QUORVEL_HOME");
    // Working out a path creates nothing by itself, which the next check confirms.
    EXPECT_EQ(ProfilePath("quorvel.ini"), dir.Path() + "/config/quorvel/quorvel.ini");
    // The folder and the file appear on the first write.
    EXPECT_FALSE(FileExists(dir.File("config")));
    EXPECT_EQ(WritePrivateProfileString("Quorvel", "Setup", "Office", "quorvel.ini"), TRUE);
    EXPECT_EQ(ReadFile(dir.File("config/quorvel/quorvel.ini")), "[Quorvel]\nSetup=Office\n");

    unsetenv("XDG_CONFIG_HOME");
    // Asking for the folder itself does create it, including the levels above it.
    EXPECT_EQ(GetWindowsDirectory(), dir.Path() + "/.config/quorvel");
    EXPECT_TRUE(FileExists(dir.File(".config/quorvel")));
}

} // namespace
