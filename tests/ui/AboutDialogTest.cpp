// The About box: opened from the main window's system menu and by command 1002, its
// texts, Copyright opening help topic 3 with the box staying open, the ways to end it, and
// printing standing still while it is open.
#include "tests/ui/QuorvelTestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quorveltest;

namespace {

class AboutDialogTest : public ::testing::Test, public CMainWindowTest {
protected:
    static std::string Text(HWND window, int id = 0) {
        char text[256];
        if (id)
            GetDlgItemText(window, id, text, sizeof text);
        else
            GetWindowText(window, text, sizeof text);
        return text;
    }
    // Runs answer with the About box once it is open, then open() opens it. The box is
    // looked for from whatever loop runs, since it may open inside any of them. Returns
    // whether answer ended the box; a box it left open is closed, so that the test ends.
    bool WithAboutBox(const std::function<void()>& open, const std::function<void(HWND)>& answer) {
        auto forced = std::make_shared<bool>(false);
        HWND box = nullptr;
        int tries = 0;
        std::function<void()> poll = [&] {
            box = GetTopModalDialog();
            if (!box && ++tries < 2000) {
                RunLater(5, poll);
                return;
            }
            if (!box)
                return;
            answer(box);
            // An ended box is gone once its loop has returned, before this runs.
            RunLater(200, [forced, box] {
                if (IsWindow(box)) {
                    *forced = true;
                    SendMessage(box, WM_COMMAND, IDC_OK, 0);
                }
            });
        };
        RunLater(0, poll);
        open();
        EXPECT_NE(box, nullptr) << "the About box did not open";
        EXPECT_FALSE(IsWindow(box));
        return box && !*forced;
    }
    void OpenFromTheSystemMenu() {
        SimulateKey(Handle(), VK_SPACE, KEY_ALT);
        ASSERT_TRUE(IsSystemMenuOpen());
        ASSERT_TRUE(ChooseSystemMenuItem("About Quorvel..."));
        ProcessPendingMessages(); // the menu's command arrives, and the box runs
    }
};

TEST_F(AboutDialogTest, SystemMenuOpensItAndCopyrightOpensTopicThreeWithTheBoxStayingOpen) {
    Start();
    std::vector<std::string> texts;
    bool openAfterCopyright = false;
    std::string topic, title;
    bool ended = WithAboutBox([&] { OpenFromTheSystemMenu(); },
                              [&](HWND box) {
                                  texts = {Text(box), Text(box, IDC_VERSION), Text(box, IDC_OK),
                                           Text(box, IDC_COPYRIGHT)};
                                  EXPECT_FALSE(Text(box, IDC_ABOUT_NOTICE).empty());
                                  EXPECT_FALSE(Text(box, IDC_ABOUT_NOTICE2).empty());
                                  SimulateClick(GetDlgItem(box, IDC_COPYRIGHT));
                                  openAfterCopyright = IsWindow(box) && GetTopModalDialog() == box;
                                  topic = IsHelpViewerOpen() ? GetHelpViewerTopic() : "";
                                  title = GetHelpViewerTitle();
                                  SimulateClick(GetDlgItem(box, IDC_OK));
                              });
    EXPECT_TRUE(ended); // by Ok
    EXPECT_EQ(texts,
              (std::vector<std::string>{"About Quorvel", "Version 1.01", "&Ok", "&Copyright"}));
    EXPECT_TRUE(openAfterCopyright);
    EXPECT_EQ(topic, "topic3");
    EXPECT_EQ(title, "Quorvel Help"); // the help file's title, not the program file's name
    EXPECT_TRUE(IsOpen());
}

TEST_F(AboutDialogTest, OkEscAndCloseEndIt) {
    const std::function<void(HWND)> closers[] = {
        [](HWND box) { SimulateClick(GetDlgItem(box, IDC_OK)); },
        [](HWND box) { SimulateKey(box, VK_ESCAPE); },
        [](HWND box) { SimulateKey(box, VK_F4, KEY_ALT); },
        [](HWND box) { SendMessage(box, WM_CLOSE); },
    };
    Start();
    for (const auto& close : closers) {
        // Command 1002 opens it as the system menu item does.
        EXPECT_TRUE(WithAboutBox([&] { SendMessage(Handle(), WM_COMMAND, IDM_ABOUT, 0); }, close));
        EXPECT_TRUE(IsOpen());
    }
}

TEST_F(AboutDialogTest, PrintingStandsStillWhileItIsOpenAndGoesOnAfter) {
    std::string big = MakeFile("big.txt", NumberedLines(3000));
    Start();
    SetWindowText(GetDlgItem(Handle(), IDC_FILE), big.c_str());
    Click(IDC_PRINT);
    for (int i = 0; i < 5; ++i)
        Idle();
    CModalRun run = RunWhileModal([&] { OpenFromTheSystemMenu(); },
                                  [] { return GetTopModalDialog() != nullptr; },
                                  [] { SendMessage(GetTopModalDialog(), WM_COMMAND, IDC_OK, 0); });
    EXPECT_TRUE(run.wasOpen);
    EXPECT_TRUE(run.stoodStill);
    EXPECT_TRUE(run.wentOn);
}

} // namespace
