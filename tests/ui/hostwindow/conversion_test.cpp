// Convert Selection with the host's current encoder: the new versions join
// the library, the progress is shown while it runs, and songs that could not
// be converted are listed with the reason.

#include <QSignalSpy>

#include "host_window_fixture.h"

// Tests Convert Selection with the host's WAV Encoder as the current encoder. SetUp imports two
// one-second WAVs, and convert() starts the run and waits for conversionsDone. The tests then
// check the library count and the warnings the window gave.
class HostWindowConversionTest : public HostWindowTest {
  protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        importWav("One.wav", 1);
        importWav("Two.wav", 1);
        // The table must show both imports before selectRows picks rows 0 and 1.
        hostWindow->reloadTracks();
        std::shared_ptr<IITEncoderCollection> encoders;
        std::shared_ptr<IITEncoder> wav;
        ASSERT_EQ(context->application()->get_Encoders(encoders), S_OK);
        ASSERT_EQ(encoders->get_ItemByName("WAV Encoder", wav), S_OK);
        ASSERT_EQ(context->application()->put_CurrentEncoder(wav), S_OK);
    }
    bool convert() {
        QSignalSpy done(hostWindow.data(), &hostwindow::HostWindow::conversionsDone);
        hostWindow->convertSelection();
        // Checking count first catches a signal already emitted inside convertSelection; otherwise
        // it waits up to 30 seconds.
        return done.count() > 0 || done.wait(30000);
    }
};

TEST_F(HostWindowConversionTest, SelectedSongsGetNewVersions) {
    selectRows({0, 1});
    ASSERT_TRUE(convert());
    EXPECT_EQ(prompts.warnings, 0) << prompts.details.value(0).toStdString();
    // Two originals plus one new version each: 2 + 2 = 4.
    EXPECT_EQ(libraryCount(), 4);
    EXPECT_FALSE(hostWindow->converting());
    EXPECT_TRUE(hwtest::waitUntil([&] { return rows() == 4; }));
}

TEST_F(HostWindowConversionTest, FailedConversionIsListedWithItsReason) {
    // With one conversion failing, the library ends at 3: two originals plus one converted copy.
    hostFaults().failConversions(1);
    selectRows({0, 1});
    ASSERT_TRUE(convert());
    ASSERT_EQ(prompts.warnings, 1);
    EXPECT_TRUE(prompts.messages.last().contains("1 song could not be converted"))
        << prompts.messages.last().toStdString();
    EXPECT_TRUE(prompts.details.last().startsWith("One")) << prompts.details.last().toStdString();
    EXPECT_EQ(libraryCount(), 3) << "the other song was converted";
}
