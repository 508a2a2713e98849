/*
 * Checks how CProfile reads, lists, writes and deletes ini entries, often against the exact bytes
 * of the file. A temporary windows directory has to exist before a profile is read or written,
 * since bare names such as test.ini are looked up there. Tests either write the file directly and
 * read it through the profile, or go the other way round. The two global profiles are checked for
 * their state at static initialisation and for the file each one uses.
 */
#include "settings/Profile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempWindowsDir;
using testsupport::WriteFile;

// Read during ordinary static initialisation: the profiles must already exist by then.
const std::string g_appProfileNameAtStart = g_appProfile.FileName();
// Initialisers in one source file run in order of definition, so the name captured above is ready
// here. An empty file name stands for win.ini.
const bool g_systemProfileEmptyAtStart =
    g_systemProfile.FileName().empty() && g_appProfileNameAtStart == "quorvel.ini";

TEST(GlobalProfilesTest, ExistBeforeOtherGlobalsAndNameTheirFiles) {
    EXPECT_EQ(g_appProfileNameAtStart, "quorvel.ini");
    EXPECT_TRUE(g_systemProfileEmptyAtStart);
}

TEST(GlobalProfilesTest, SystemProfileUsesWinIniAndAppProfileItsOwnFile) {
    TempWindowsDir dir;
    // The seeded section must survive unchanged. The new section follows it after a blank line,
    // whereas a newly created file starts straight with the section header.
    WriteFile(dir.File("win.ini"), "[windows]\ndevice=Laser,PSCRIPT,LPT1:\n");
    g_systemProfile.WriteString("Test", "where", "system");
    g_appProfile.WriteString("Test", "where", "app");
    EXPECT_EQ(ReadFile(dir.File("win.ini")),
              "[windows]\ndevice=Laser,PSCRIPT,LPT1:\n\n[Test]\nwhere=system\n");
    EXPECT_EQ(ReadFile(dir.File("quorvel.ini")), "[Test]\nwhere=app\n");
    EXPECT_EQ(g_systemProfile.GetString("Test", "where", ""), "system");
    EXPECT_EQ(g_appProfile.GetString("Test", "where", ""), "app");
    // A second object on the same file sees the write at once.
    CProfile other("quorvel.ini");
    other.WriteString("Test", "where", "changed");
    EXPECT_EQ(g_appProfile.GetString("Test", "where", ""), "changed");
}

class ProfileTest : public testing::Test {
protected:
    // Declared before the profile, so the folder and its environment are in place when the profile
    // is built and outlast it on destruction.
    TempWindowsDir m_dir;
    CProfile m_profile{"test.ini"};
};

TEST_F(ProfileTest, GetBoolTakesNumbersAndWordsAndOtherwiseTheDefault) {
    struct Case {
        const char* text;
        BOOL expected;
    };
    // The default 7 is neither 0 nor 1, so it shows when a text was refused. The whole text must
    // be a number or a known word: 2x falls back, and so does 08, because a leading 0 means octal.
    // Numbers count by their low 16 bits: 65536 is 0x10000 and gives 0, while 65537 gives 1.
    const Case cases[] = {
        {"1", 1},     {"-1", 1},     {"0x10", 1},  {"0X1f", 1}, {"010", 1},   {"+3", 1}, {"yes", 1},
        {"YES", 1},   {"True", 1},   {"0", 0},     {"no", 0},   {"FALSE", 0}, {"00", 0}, {"0x0", 0},
        {"65536", 0}, {"-65536", 0}, {"65537", 1}, {"2x", 7},   {"on", 7},    {"0x", 7}, {"08", 7},
        {"1 2", 7},   {"-", 7},      {"yes!", 7},  {"", 7},
    };
    std::string file = "[B]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
    WriteFile(m_dir.File("test.ini"), file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("value \"") + cases[i].text + "\"");
        std::string key = "k" + std::to_string(i);
        EXPECT_EQ(m_profile.GetBool("B", key.c_str(), 7), cases[i].expected);
    }
    EXPECT_EQ(m_profile.GetBool("B", "absent", 7), 7);
    EXPECT_EQ(m_profile.GetBool("Absent", "k0", -2), -2);
}

TEST_F(ProfileTest, GetStringReturnsLongValuesWhole) {
    // The fill letter follows the length, 125 giving v and 126 giving w, so neighbouring entries
    // cannot be confused. Length 0 must give an empty string, not the default x.
    const size_t lengths[] = {0, 1, 125, 126, 127, 128, 254, 255, 256, 5000, 70000};
    std::string file = "[Long]\n";
    for (size_t length : lengths)
        file +=
            "len" + std::to_string(length) + "=" + std::string(length, 'a' + length % 26) + "\n";
    WriteFile(m_dir.File("test.ini"), file);
    for (size_t length : lengths) {
        std::string key = "len" + std::to_string(length);
        EXPECT_EQ(m_profile.GetString("Long", key.c_str(), "x"),
                  std::string(length, char('a' + length % 26)))
            << key;
    }
    // A long default comes back whole as well.
    std::string longDefault(300, 'd');
    EXPECT_EQ(m_profile.GetString("Long", "absent", longDefault.c_str()), longDefault);
}

TEST_F(ProfileTest, GetStringWithNullKeyReturnsTheDefaultWithoutReading) {
    WriteFile(m_dir.File("test.ini"), "[S]\nk=v\n");
    EXPECT_EQ(m_profile.GetString("S", nullptr, "dflt"), "dflt");
    // Reading WIN.INI would have created it.
    EXPECT_EQ(g_systemProfile.GetString("windows", nullptr, "dflt"), "dflt");
    EXPECT_FALSE(FileExists(m_dir.File("win.ini")));
}

TEST_F(ProfileTest, HasKeyAnswersForEveryValueAndOnlyForKeysThatAreThere) {
    WriteFile(m_dir.File("test.ini"), "[List]\nEmpty=\nNope=nope\nBlank= \nLong=" +
                                          std::string(5000, 'x') + "\n[Other]\nAlone=1\n");
    // Names match in any case, and an empty or blank value still counts as present.
    for (const char* key : {"Empty", "Nope", "Blank", "Long", "EMPTY", "nope"})
        EXPECT_TRUE(m_profile.HasKey("List", key)) << key;
    for (const char* key : {"Alone", "Missing", ""})
        EXPECT_FALSE(m_profile.HasKey("List", key)) << key;
    EXPECT_FALSE(m_profile.HasKey("Absent", "Empty"));
    EXPECT_FALSE(m_profile.HasKey("List", nullptr));
}

TEST_F(ProfileTest, GetKeysListsNamesInOrderAndAnEmptyListForNone) {
    std::string file = "[Empty]\n; no keys\n[Many]\n";
    std::vector<std::string> expected;
    // Far more than the first 512-byte buffer holds.
    for (int i = 0; i < 400; ++i) {
        // Counting down from 399 makes file order differ from sorted order, so a sorted list would
        // fail.
        std::string name = "Key number " + std::to_string(399 - i);
        expected.push_back(name);
        file += name + "=" + std::to_string(i) + "\n";
    }
    WriteFile(m_dir.File("test.ini"), file);
    auto many = m_profile.GetKeys("many");
    ASSERT_TRUE(many);
    EXPECT_EQ(*many, expected);
    // A section holding just a comment and a section that is absent both give a list that exists
    // but is empty.
    auto empty = m_profile.GetKeys("Empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    auto absent = m_profile.GetKeys("Absent");
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->empty());
}

TEST_F(ProfileTest, WriteIntStoresDecimalTextAndGetIntReadsItBack) {
    m_profile.WriteInt("N", "neg", -25, "%d");
    m_profile.WriteInt("N", "min", -32768, "%d");
    m_profile.WriteInt("N", "max", 32767, "%d");
    EXPECT_EQ(ReadFile(m_dir.File("test.ini")), "[N]\nneg=-25\nmin=-32768\nmax=32767\n");
    EXPECT_EQ(m_profile.GetInt("N", "neg", 0), -25);
    EXPECT_EQ(m_profile.GetInt("N", "min", 0), -32768);
    EXPECT_EQ(m_profile.GetInt("N", "absent", 42), 42);
    // GetInt takes the leading digits and ignores the rest, whereas GetBool refuses 2x.
    m_profile.WriteString("N", "text", "12abc");
    EXPECT_EQ(m_profile.GetInt("N", "text", 42), 12);
}

TEST_F(ProfileTest, DeleteKeyRemovesTheKeyOrWithNullKeyTheSection) {
    WriteFile(m_dir.File("test.ini"), "[A]\nx=1\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    m_profile.DeleteKey("A", "x");
    EXPECT_EQ(m_profile.GetString("A", "x", "gone"), "gone");
    EXPECT_EQ(m_profile.GetString("A", "y", ""), "2");
    // A null key drops the section header along with its entries, as the final comparison shows.
    m_profile.DeleteKey("B", nullptr);
    EXPECT_TRUE(m_profile.GetKeys("B")->empty());
    EXPECT_EQ(ReadFile(m_dir.File("test.ini")), "[A]\ny=2\n[C]\nw=4\n");
}

} // namespace
