// The About dialog opened from the iZEL window's menu entry.

#include "ui/dialogs/about_dialog.h"

#include <stdlib.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "dialog_fixture.h"
#include "ui/text/message_texts.h"
#include "ui/window/web_services.h"

namespace {

// Every test starts the window with a fake xdg-open first on PATH, and TearDown puts the saved
// PATH back.
class AboutDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // PATH is changed before start(), so the fake is first on the path from the moment the
        // window runs.
        fakeBrowser();
        ASSERT_TRUE(start());
    }
    void TearDown() override {
        DialogTest::TearDown();
        ::setenv("PATH", savedPath_.c_str(), 1);
    }
    // Opens the dialog through the window's dialogs().about() and returns whether it came up.
    bool workAbout(const std::function<void(AboutDialog&)>& work) {
        return workDialog<AboutDialog>([this] { window->dialogs().about(); }, work);
    }
    // Buttons are found by an object name that is their decimal id; the result is null when there
    // is no such button.
    QPushButton* button(AboutDialog& dialog, int id) {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }

    // What the desktop was asked to open ends up in this file.
    std::filesystem::path opened;

  private:
    // An xdg-open first on the path that writes down its argument.
    void fakeBrowser() {
        const std::filesystem::path bin = sandbox.root() / "bin";
        std::filesystem::create_directories(bin);
        opened = sandbox.root() / "opened";
        const std::filesystem::path script = bin / "xdg-open";
        // printf '%s' writes the first argument with no newline, so getline later reads back the
        // whole address.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
        // owner_all includes execute permission, which the script needs in order to run.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // An unset PATH is saved as an empty string.
        savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);
    }
    std::string savedPath_;
};

TEST_F(AboutDialogTest, ShowsTheVersionLineAndTheNotice) {
    EXPECT_TRUE(workAbout([this](AboutDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "iZEL Help About");
        const QString text = dialog.findChild<QLabel*>("5601")->text();
        EXPECT_EQ(text.toStdString(), aboutText());
        // The text must start with the version line and contain the " (64 bit)" line followed by a
        // blank line.
        EXPECT_TRUE(text.startsWith("iZEL - Version 1.131"));
        EXPECT_TRUE(text.contains(" (64 bit)\n\n"));
        EXPECT_EQ(button(dialog, 5602)->text(), "Website...");
        // Button 5603 closes the dialog.
        button(dialog, 5603)->click();
        EXPECT_FALSE(dialog.isVisible());
    }));
}

TEST_F(AboutDialogTest, WebsiteOpensTheSitePageAndCloses) {
    EXPECT_TRUE(workAbout([this](AboutDialog& dialog) {
        button(dialog, 5602)->click();
        EXPECT_FALSE(dialog.isVisible());
    }));
    std::string address;
    // The script may finish after the dialog has closed, so the test polls for up to 10000 ms;
    // getline fails while the file is missing or empty.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::ifstream in(opened);
            return static_cast<bool>(std::getline(in, address));
        },
        10000));
    EXPECT_EQ(address, kWebSitePage);
}

// Once the dialog closes a "testskin" folder beside the skins takes the main
// window over; none ships, and then the window keeps its skin.
TEST_F(AboutDialogTest, ClosingTriesTheTestSkin) {
    // The case without the folder runs first, then the one that writes it.
    const struct {
        bool folder;
        bool skinReplaced;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        if (c.folder)
            testskin::writeMain(share / "Skins" / "testskin" / "main");
        const SkinObject* before = window->skin();
        // Escape closes the dialog, and the skin is compared only after workAbout has returned.
        EXPECT_TRUE(
            workAbout([](AboutDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }));
        EXPECT_EQ(window->skin() != before, c.skinReplaced) << "folder " << c.folder;
        EXPECT_NE(window->skin(), nullptr);
    }
}

}  // namespace
