// The program itself, run as a user runs it on a machine without a display: the shipped
// sample printed to the built-in PDF printer, and what it says when it has nothing to do
// or is given an invalid option.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::CommandResult;
using testsupport::FileExists;
using testsupport::ListDir;
using testsupport::PdfText;

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the program with the arguments, without a display and with only the given
// settings of the user's folders; standard output and error together.
CommandResult RunQuorvel(const std::vector<std::string>& settings,
                         const std::vector<std::string>& arguments) {
    std::string command =
        "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QUORVEL_HOME "
        "-u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR -u QUORVEL_MESSAGE_BOXES";
    for (const std::string& setting : settings)
        command += " " + Quoted(setting);
    command += " timeout 120 " + Quoted(QUORVEL_PROGRAM);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    return testsupport::RunCommand({"sh", "-c", command + " 2>&1"});
}

std::string Sample() {
    return std::string(QUORVEL_SOURCE) + "/samples/hello.txt";
}

TEST(RunProgram, SamplePrintsToThePdfPrinterInDocumentsQuorvel) {
    testsupport::TempWindowsDir home;
    CommandResult run = RunQuorvel({"HOME=" + home.Path()}, {Sample()});
    ASSERT_EQ(run.status, 0) << run.out;
    // First run: WIN.INI names the built-in PDF printer on ~/Documents/Quorvel.
    EXPECT_TRUE(FileExists(home.File(".config/quorvel/win.ini")));
    std::string pdf = home.File("Documents/Quorvel/hello.txt.pdf");
    ASSERT_TRUE(FileExists(pdf)) << run.out;
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Hello from Quorvel!"), std::string::npos) << text;
    EXPECT_NE(text.find("hello.txt"), std::string::npos) << text; // the heading
    EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
    EXPECT_EQ(ListDir(home.File("Documents/Quorvel")), std::vector<std::string>{"hello.txt.pdf"});
}

TEST(RunProgram, FoldersComeFromTheEnvironmentWhenSet) {
    testsupport::TempWindowsDir home;
    CommandResult run = RunQuorvel({"HOME=" + home.Path(), "QUORVEL_HOME=" + home.File("settings"),
                                    "XDG_DOCUMENTS_DIR=" + home.File("Papers")},
                                   {Sample(), Sample()});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FileExists(home.File("settings/win.ini")));
    EXPECT_EQ(ListDir(home.File("Papers/Quorvel")),
              (std::vector<std::string>{"hello.txt (2).pdf", "hello.txt.pdf"}));
    EXPECT_FALSE(FileExists(home.File("Documents")));
}

TEST(RunProgram, ADocumentsFolderWithALineBreakPrintsIntoTheHomeFolderRunAfterRun) {
    testsupport::TempWindowsDir home;
    const std::vector<std::string> settings = {"HOME=" + home.Path(),
                                               "XDG_DOCUMENTS_DIR=" + home.Path() + "/My\nDocs"};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        CommandResult result = RunQuorvel(settings, {Sample()});
        ASSERT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(testsupport::ReadFile(home.File(".config/quorvel/win.ini")),
                  "[windows]\ndevice=PDF File,PDF," + home.Path() + "/Quorvel\n");
    }
    EXPECT_EQ(ListDir(home.File("Quorvel")),
              (std::vector<std::string>{"hello.txt (2).pdf", "hello.txt.pdf"}));
    EXPECT_NE(PdfText(home.File("Quorvel/hello.txt.pdf")).find("Hello from Quorvel!"),
              std::string::npos);
}

TEST(RunProgram, WithoutADisplayOrFilesItSaysSoAndFails) {
    testsupport::TempWindowsDir home;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"-s", "Default Settings"}}) {
        CommandResult run = RunQuorvel({"HOME=" + home.Path()}, arguments);
        EXPECT_NE(run.status, 0) << run.out;
        EXPECT_NE(run.status, 124) << "it waited instead"; // timeout's status
        EXPECT_NE(run.out.find("quorvel: no display, and no files to print"), std::string::npos)
            << run.out;
    }
    EXPECT_FALSE(FileExists(home.File("Documents")));
}

TEST(RunProgram, InvalidOptionIsReportedAndNothingPrinted) {
    testsupport::TempWindowsDir home;
    CommandResult run = RunQuorvel({"HOME=" + home.Path()}, {Sample(), "-x", Sample()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("quorvel: Invalid option: -x\n"), std::string::npos) << run.out;
    EXPECT_FALSE(FileExists(home.File("Documents/Quorvel/hello.txt.pdf")));
}

} // namespace
