// Installing the program like any other: `cmake --install` into a staging folder
// (DESTDIR) lays out a normal prefix that desktop tools accept, and the Debian package
// names its dependencies and runs from its own files alone.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::CommandResult;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::RunShell;
using testsupport::ShellQuoted;

namespace {

// Runs an installed program headless, with the temporary folder as home.
std::string Headless(const testsupport::TempWindowsDir& home, const std::string& program,
                     const std::string& arguments) {
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QUORVEL_HOME "
           "-u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR -u XDG_RUNTIME_DIR HOME=" +
           ShellQuoted(home.Path()) + " " + ShellQuoted(program) + " " + arguments + " </dev/null";
}

const std::vector<std::string> kIconSizes = {"16x16", "22x22", "24x24",   "32x32",
                                             "48x48", "64x64", "128x128", "256x256"};

// The installed program prints a file and finds its help file in PREFIX/share/quorvel.
void ExpectProgramRunsFrom(const std::string& prefix) {
    testsupport::TempWindowsDir home;
    std::string program = prefix + "/bin/quorvel";
    std::string err;
    CommandResult help = RunShell(Headless(home, program, "--help"), &err);
    EXPECT_EQ(help.status, 0) << err;
    EXPECT_NE(help.out.find("Help file: " + prefix + "/share/quorvel/quorvel.HLP\n"),
              std::string::npos)
        << help.out;
    CommandResult version = RunShell(Headless(home, program, "--version"), &err);
    EXPECT_EQ(version.status, 0) << err;
    EXPECT_EQ(version.out.rfind("quorvel 1.01\n", 0), 0u) << version.out;

    testsupport::WriteFile(home.File("notes.txt"), "installed and printing\n");
    CommandResult print =
        RunShell(Headless(home, program, ShellQuoted(home.File("notes.txt"))), &err);
    EXPECT_EQ(print.status, 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(print.out, "notes.txt: Completed (1 pages) -> ~/Documents/Quorvel/notes.txt.pdf\n");
    std::string pdf = home.File("Documents/Quorvel/notes.txt.pdf");
    ASSERT_TRUE(FileExists(pdf));
    EXPECT_NE(testsupport::PdfText(pdf).find("installed and printing"), std::string::npos);
}

// gio and xdg-mime with these data folders only, the staged program on PATH (a desktop
// counts an entry only when its program is there) and no user's choices.
std::string DesktopQuery(const std::string& prefix, const testsupport::TempWindowsDir& stage,
                         const std::string& dataDirs, const std::string& query) {
    return "env PATH=" + ShellQuoted(prefix + "/bin") + ":\"$PATH\" XDG_CURRENT_DESKTOP=GNOME" +
           " XDG_DATA_HOME=" + ShellQuoted(stage.File("nohome")) +
           " XDG_CONFIG_HOME=" + ShellQuoted(stage.File("noconfig")) +
           " XDG_CONFIG_DIRS=" + ShellQuoted(stage.File("noconfig")) +
           " XDG_DATA_DIRS=" + ShellQuoted(dataDirs) + " " + query + " 2>&1";
}

// The entry names no file type, so no desktop makes the program the default for one and a
// double-clicked text file is opened, not printed: neither where it is the only application
// installed, nor beside an editor whose folder comes after the program's (which an entry
// naming text/plain would beat, its file name sorting first). File managers list it among
// all applications under "Open with".
void ExpectTheDefaultForNoType(const std::string& prefix,
                               const testsupport::TempWindowsDir& stage) {
    const std::string applications = prefix + "/share/applications";
    // What a package's trigger does after installing an entry.
    ASSERT_EQ(RunCommand({"update-desktop-database", applications}).status, 0);
    const std::string editor = stage.File("editor/share");
    std::filesystem::create_directories(editor + "/applications");
    testsupport::WriteFile(editor + "/applications/texteditor.desktop",
                           "[Desktop Entry]\nType=Application\nName=Text Editor\n"
                           "Exec=sh -c true %F\nMimeType=text/plain;\n");
    ASSERT_EQ(RunCommand({"update-desktop-database", editor + "/applications"}).status, 0);
    struct Case {
        std::string dataDirs;
        std::string xdgDefault;
    };
    for (const Case& c :
         {Case{prefix + "/share", ""}, Case{prefix + "/share:" + editor, "texteditor.desktop\n"}}) {
        CommandResult gio =
            RunShell(DesktopQuery(prefix, stage, c.dataDirs, "gio mime text/plain"));
        EXPECT_EQ(gio.out.find("quorvel.desktop"), std::string::npos)
            << c.dataDirs << ": " << gio.out;
        CommandResult xdg =
            RunShell(DesktopQuery(prefix, stage, c.dataDirs, "xdg-mime query default text/plain"));
        EXPECT_EQ(xdg.out, c.xdgDefault) << c.dataDirs;
    }
}

TEST(Install, IntoAStagingFolderGivesANormalPrefixThatDesktopToolsAccept) {
    testsupport::TempWindowsDir stage;
    std::string err;
    CommandResult install =
        RunShell("DESTDIR=" + ShellQuoted(stage.File("root")) + " " + ShellQuoted(CMAKE_COMMAND) +
                     " --install " + ShellQuoted(QUORVEL_BUILD_DIR) + " --prefix /usr",
                 &err);
    ASSERT_EQ(install.status, 0) << install.out << err;
    std::string prefix = stage.File("root/usr");
    for (const std::string& file :
         {std::string("bin/quorvel"), std::string("share/quorvel/quorvel.HLP"),
          std::string("share/applications/quorvel.desktop"),
          std::string("share/man/man1/quorvel.1")})
        EXPECT_TRUE(FileExists(prefix + "/" + file)) << file;
    for (const std::string& size : kIconSizes) {
        std::string icon = prefix + "/share/icons/hicolor/" + size + "/apps/quorvel.png";
        CommandResult kind = RunCommand({"file", "-b", icon});
        EXPECT_NE(kind.out.find("PNG image data, " + size.substr(0, size.find('x')) + " x "),
                  std::string::npos)
            << icon << ": " << kind.out;
    }

    std::string desktop = prefix + "/share/applications/quorvel.desktop";
    CommandResult validate = RunShell("desktop-file-validate " + ShellQuoted(desktop) + " 2>&1");
    EXPECT_EQ(validate.status, 0) << validate.out;
    EXPECT_EQ(validate.out, "");
    std::string entry = ReadFile(desktop);
    for (const char* line : {"\nExec=quorvel %F\n", "\nIcon=quorvel\n", "\nName=Quorvel\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    EXPECT_EQ(entry.find("MimeType="), std::string::npos);
    ExpectTheDefaultForNoType(prefix, stage);

    // Rendered with groff's warnings on: none may appear.
    CommandResult man = RunShell("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " +
                                     ShellQuoted(prefix + "/share/man/man1/quorvel.1"),
                                 &err);
    EXPECT_EQ(man.status, 0) << err;
    EXPECT_EQ(err, "");
    for (const char* section :
         {"SYNOPSIS", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS", "SEE ALSO", "-q",
          "--version", "--output", "LPDEST", "Sheet.PagesWide", "Printer.PaperWidth"})
        EXPECT_NE(man.out.find(section), std::string::npos) << section << "\n" << man.out;

    ExpectProgramRunsFrom(prefix);
}

TEST(Install, DebianPackageNamesItsDependenciesAndRunsFromItsOwnFiles) {
    testsupport::TempWindowsDir work;
    std::string err;
    CommandResult pack =
        RunShell("cd " + ShellQuoted(QUORVEL_BUILD_DIR) + " && " + ShellQuoted(CPACK_COMMAND) +
                     " -G DEB -B " + ShellQuoted(work.File("package")),
                 &err);
    ASSERT_EQ(pack.status, 0) << pack.out << err;
    CommandResult debs =
        RunShell("ls " + ShellQuoted(work.File("package")) + "/quorvel_1.01_*.deb");
    ASSERT_EQ(debs.status, 0) << debs.out;
    std::string deb = debs.out.substr(0, debs.out.find('\n'));

    CommandResult control = RunCommand({"dpkg-deb", "-I", deb});
    ASSERT_EQ(control.status, 0);
    EXPECT_NE(control.out.find("Package: quorvel\n"), std::string::npos) << control.out;
    EXPECT_NE(control.out.find("Version: 1.01\n"), std::string::npos) << control.out;
    size_t depends = control.out.find("Depends: ");
    ASSERT_NE(depends, std::string::npos) << control.out;
    std::string line = control.out.substr(depends, control.out.find('\n', depends) - depends);
    // Worked out from what the program links, and the fonts it prints with and the
    // highlighting's language definitions.
    for (const char* package :
         {"libqt6widgets6", "libcups2", "libfontconfig1", "libfreetype6", "libc6",
          "fonts-liberation", "libsource-highlight4v5", "libsource-highlight-common"})
        EXPECT_NE(line.find(package), std::string::npos) << package << " in " << line;
    // Documents are written by the program's own writers: no drawing library is needed.
    EXPECT_EQ(line.find("libcairo"), std::string::npos) << line;

    std::string root = work.File("unpacked");
    ASSERT_EQ(RunCommand({"dpkg-deb", "-x", deb, root}).status, 0);
    CommandResult listing = RunCommand({"dpkg-deb", "-c", deb});
    EXPECT_NE(listing.out.find("./usr/share/applications/quorvel.desktop"), std::string::npos);
    EXPECT_NE(listing.out.find("./usr/share/man/man1/quorvel.1"), std::string::npos);
    // The licence of the program as built: source-highlight makes it GPL 3 or later.
    std::string copyright = ReadFile(root + "/usr/share/doc/quorvel/copyright");
    EXPECT_NE(copyright.find("License: GPL-3+"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("/usr/share/common-licenses/GPL-3"), std::string::npos) << copyright;
    ExpectProgramRunsFrom(root + "/usr");
}

} // namespace
