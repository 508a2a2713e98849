// How lpoptions files and the environment name the default destination and a
// destination's job options, as lp reads them.
#include "platform/print/drivers/CupsDestinations.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// In name order: the order of options in a request does not matter.
CJobOptions Sorted(CJobOptions options) {
    std::sort(options.begin(), options.end());
    return options;
}

TEST(CupsDestinations, LpOptionsTextGivesTheDefaultAndEachDestinationsOptions) {
    const std::string text = "# a comment\n"
                             "Dest office sides=two-sided-long-edge copies=2\n"
                             "Default draft job-sheets=none,none\n"
                             "Dest office/duplex sides=two-sided-short-edge\n"
                             "Dest Third job-name='two words' copies=3 copies=4\n"
                             "Default third\n"
                             "Nonsense office copies=9\n";
    EXPECT_EQ(DefaultOfLpOptions(text), "third"); // the last Default counts
    EXPECT_EQ(DefaultOfLpOptions("Dest office copies=2\n"), "");
    EXPECT_EQ(Sorted(OptionsOfLpOptions(text, "office")),
              (CJobOptions{{"copies", "2"}, {"sides", "two-sided-long-edge"}}));
    EXPECT_EQ(OptionsOfLpOptions(text, "draft"), (CJobOptions{{"job-sheets", "none,none"}}));
    // Names are matched in any case; quoted values are whole; a later value wins.
    EXPECT_EQ(Sorted(OptionsOfLpOptions(text, "third")),
              (CJobOptions{{"copies", "4"}, {"job-name", "two words"}}));
    EXPECT_TRUE(OptionsOfLpOptions(text, "nosuch").empty());
    // The instances of a queue, each once in any case; none of another queue.
    EXPECT_EQ(InstancesOfLpOptions(text + "Default OFFICE/Duplex\nDest office/a/b\n", "Office"),
              std::vector<std::string>{"office/duplex"});
    EXPECT_TRUE(InstancesOfLpOptions(text, "draft").empty());
}

TEST(CupsDestinations, TheEnvironmentComesBeforeTheUsersFileAndThatBeforeTheSystems) {
    testsupport::TempWindowsDir home; // HOME and CUPS_SERVERROOT in a folder of the test's
    std::filesystem::create_directories(home.File(".cups"));
    std::filesystem::create_directories(home.File("cups"));
    auto expect = [](const char* queue) {
        std::optional<std::string> found = ConfiguredDefaultDestination();
        if (!queue)
            EXPECT_FALSE(found) << *found;
        else
            EXPECT_EQ(found.value_or("(none)"), queue);
    };
    expect(nullptr);
    testsupport::WriteFile(home.File("cups/lpoptions"), "Default systems copies=2\n");
    expect("systems");
    testsupport::WriteFile(home.File(".cups/lpoptions"), "Default users/duplex\n");
    expect("users/duplex"); // an instance, as lp -d takes it
    setenv("PRINTER", "printer", 1);
    expect("printer");
    setenv("LPDEST", "lpdest", 1);
    expect("lpdest");
    setenv("LPDEST", "not a queue", 1); // no queue name: the next one counts
    expect("printer");
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    // The user's options over the system's, option by option.
    testsupport::WriteFile(home.File("cups/lpoptions"), "Dest office copies=2 job-priority=40\n");
    testsupport::WriteFile(home.File(".cups/lpoptions"), "Dest office copies=3\n");
    EXPECT_EQ(Sorted(StoredJobOptions("office")),
              (CJobOptions{{"copies", "3"}, {"job-priority", "40"}}));
    // An instance: its queue's options, then its own over them, each file's in turn.
    testsupport::WriteFile(home.File("cups/lpoptions"),
                           "Dest office copies=2 job-priority=40\n"
                           "Dest office/duplex sides=two-sided-long-edge"
                           " job-priority=50\n");
    testsupport::WriteFile(home.File(".cups/lpoptions"), "Dest office copies=3 media=a4\n"
                                                         "Dest office/duplex copies=4\n");
    EXPECT_EQ(Sorted(StoredJobOptions("office/duplex")),
              (CJobOptions{{"copies", "4"},
                           {"job-priority", "50"},
                           {"media", "a4"},
                           {"sides", "two-sided-long-edge"}}));
    EXPECT_EQ(StoredInstances("office"), std::vector<std::string>{"office/duplex"});
    EXPECT_TRUE(StoredInstances("draft").empty());
}

} // namespace
