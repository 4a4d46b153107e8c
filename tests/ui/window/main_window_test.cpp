// The main window against the real engine and host: the status lines for
// what is selected, the button pictures, the percentage and progress frame,
// the details list, tooltips and menu, clicks, and the engine's messages.
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <chrono>
#include <future>
#include <thread>

#include "engine/operations_store.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/settings.h"
#include "ui/text/ui_strings.h"
#include "ui/window/details_list.h"
#include "ui/window/message_window.h"
#include "ui/window/selection_watcher.h"
#include "window_fixture.h"

namespace {

using decisiontest::Content;
using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, StatusLinesFollowTheSelection) {
    ASSERT_TRUE(start());
    struct Case {
        const char* what;
        std::function<std::vector<std::shared_ptr<IITTrack>>()> songs;
        int removeOriginal;
        QString expected;
    };
    int n = 0;
    auto song = [&](Content content = Content::Plain, const char* extension = "mp3",
                    int bitRate = 128, int sampleRate = 44100) {
        return addSong("Song " + std::to_string(++n), content, extension, bitRate, sampleRate);
    };
    std::shared_ptr<IITSource> iPod;
    ASSERT_EQ(control->AttachSource(ITSourceKindIPod, "My iPod", iPod), S_OK);
    auto onIPod = [&] {
        TrackInfo info;
        info.name = "Pod song " + std::to_string(++n);
        info.location = (music / ("pod" + std::to_string(n) + ".mp3")).string();
        decisiontest::writeFile(info.location, decisiontest::mp3File());
        std::shared_ptr<IITTrack> track;
        EXPECT_EQ(control->AddSourceTrack(iPod, info, track), S_OK);
        return track;
    };
    const std::vector<Case> cases = {
        {"one song to copy", [&] { return std::vector{song()}; }, 0,
         "Press ENHANCE to create an|enhanced copy of your song."},
        {"two songs to copy",
         [&] {
             return std::vector{song(), song()};
         },
         0, "Press ENHANCE to create|enhanced copies of your songs."},
        {"one song to replace", [&] { return std::vector{song()}; }, 1,
         "Press the ENHANCE button to|enhance your song."},
        {"two songs to replace",
         [&] {
             return std::vector{song(), song()};
         },
         1, "Press the ENHANCE button to|enhance your songs."},
        {"already enhanced", [&] { return std::vector{song(Content::Signed)}; }, 0,
         "Selected song has already been|enhanced with iZEL."},
        {"enhanced before protected",
         [&] {
             return std::vector{song(Content::Plain, "m4p"), song(Content::Signed)};
         },
         0, "Selected song has already been|enhanced with iZEL."},
        {"protected", [&] { return std::vector{song(Content::Plain, "m4p")}; }, 0,
         "Selected song is protected and|therefore cannot be enhanced."},
        {"unsupported format", [&] { return std::vector{song(Content::Plain, "wav")}; }, 0,
         "Unsupported track format.|Must be MP3, AAC or CD format."},
        {"missing", [&] { return std::vector{song(Content::Absent)}; }, 0,
         "Selected song is missing and|therefore cannot be enhanced."},
        {"on an iPod", [&] { return std::vector{onIPod()}; }, 0,
         "Songs loaded on iPods cannot be|directly enhanced."},
        {"sample rate too high",
         [&] { return std::vector{song(Content::Plain, "mp3", 256, 48000)}; }, 0,
         "Unsupported sampling frequency|or data rate."},
        {"bit rate too low", [&] { return std::vector{song(Content::Plain, "mp3", 63, 44100)}; }, 0,
         "Unsupported sampling frequency|or data rate."},
        {"empty file", [&] { return std::vector{song(Content::Empty)}; }, 0,
         "Song file appears to be|corrupt and cannot be enhanced."},
        {"a song to copy among refused ones",
         [&] {
             return std::vector{song(Content::Signed), song(), song(Content::Absent)};
         },
         0, "Press ENHANCE to create an|enhanced copy of your song."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, c.removeOriginal), OKAY);
        select(c.songs());
        EXPECT_TRUE(waitForStatus(c.expected)) << statusLines().toStdString();
    }
    // Nothing selected any more: nothing to enhance, rather than the songs
    // selected before.
    select({});
    EXPECT_TRUE(waitForStatus(QString::fromStdString(uiString(1204)) + "|"))
        << statusLines().toStdString();
    EXPECT_FALSE(visible(MAIN_SELECTED_READY));
}

TEST_F(MainWindowTest, NothingSelectedAsksForASong) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    EXPECT_TRUE(waitForStatus(QString::fromStdString(uiString(1204)) + "|"));
    EXPECT_TRUE(statusLines().contains(kMediaHostName));
    EXPECT_FALSE(visible(MAIN_SELECTED_READY));
    click(testskin::kSelected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().empty(); }, 5000));
    EXPECT_EQ(boxes.texts()[0], "First you must select a song from within " +
                                    QString(kMediaHostName) + "\nthat you would like to enhance.");
    EXPECT_EQ(ui.engine->state.load(), STATE_IDLE);

    // A song selected that cannot be enhanced: the greyed button does
    // nothing (the status lines already say why).
    select({addSong("Done", Content::Signed)});
    ASSERT_TRUE(waitForStatus("Selected song has already been|enhanced with iZEL."));
    click(testskin::kSelected);
    QTest::qWait(300);
    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(ui.engine->state.load(), STATE_IDLE);
}

// Enhance Entire Library asks first; Cancel runs nothing, OK runs the
// library (empty here, so the run finishes at once). This is the window's
// own plain question, used when no dialog is set (the dialog has its tests).
TEST_F(MainWindowTest, EntireLibraryAsksBeforeItRuns) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    window->dialogs().enhanceEntireLibrary = nullptr;
    boxes.handler = [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); };
    click(testskin::kAll);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith(
        "You are about to enhance all the non-enhanced songs from your library."));
    int32_t outcome = -1;
    itunesZelpProcessGetOutcome(ui.engine, outcome);
    EXPECT_EQ(outcome, RUN_OUTCOME_NONE);

    boxes.handler = nullptr;
    click(testskin::kAll);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            itunesZelpProcessGetOutcome(ui.engine, outcome);
            return outcome != RUN_OUTCOME_NONE;
        },
        20000));
    EXPECT_EQ(ui.engine->runKind.load(), RUN_ENTIRE_LIBRARY);
    // Clicks that do not apply to the state do nothing: Stop while idle.
    ASSERT_TRUE(waitUntilIdle());
    click(testskin::kStop);
    EXPECT_EQ(ui.engine->state.load(), STATE_IDLE);
}

TEST_F(MainWindowTest, ButtonPicturesFollowStateKindAndPointer) {
    ASSERT_TRUE(start());
    const std::vector<int> buttons = {MAIN_ALL_HOVER,      MAIN_ALL_ON,         MAIN_ALL_GREYED,
                                      MAIN_SELECTED_READY, MAIN_SELECTED_HOVER, MAIN_SELECTED_ON,
                                      MAIN_CD_HOVER,       MAIN_CD_ON,          MAIN_CD_GREYED,
                                      MAIN_STOP_ACTIVE,    MAIN_STOP_HOVER};
    auto shown = [&] {
        std::vector<int> ids;
        for (int id : buttons)
            if (visible(id))
                ids.push_back(id);
        return ids;
    };
    auto pointAt = [&](const testskin::Box& box) {
        QTest::mouseMove(window.get(), QPoint(box.centreX(), box.centreY()));
        window->refreshButtonImages();
    };

    // Idle, nothing to enhance: only hovers, and never the Selected ones.
    pointAt(testskin::kAll);
    EXPECT_EQ(shown(), (std::vector<int>{MAIN_ALL_HOVER}));
    pointAt(testskin::kSelected);
    EXPECT_EQ(shown(), std::vector<int>{});
    pointAt(testskin::kCd);
    EXPECT_EQ(shown(), (std::vector<int>{MAIN_CD_HOVER}));

    // Idle with a song to enhance.
    select({addSong("Ready")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_SELECTED_READY); }, 20000));
    pointAt(testskin::kSelected);
    EXPECT_EQ(shown(), (std::vector<int>{MAIN_SELECTED_READY, MAIN_SELECTED_HOVER}));

    // Runs of each kind (the engine's state set as a run sets it).
    struct Case {
        int runKind;
        std::vector<int> expected;
    };
    const std::vector<Case> runs = {
        {RUN_SELECTED_SONGS, {MAIN_ALL_GREYED, MAIN_SELECTED_ON, MAIN_CD_GREYED, MAIN_STOP_ACTIVE}},
        {RUN_ENTIRE_LIBRARY, {MAIN_ALL_ON, MAIN_CD_GREYED, MAIN_STOP_ACTIVE}},
        {RUN_AUDIO_CD, {MAIN_ALL_GREYED, MAIN_CD_ON, MAIN_STOP_ACTIVE}},
    };
    for (const Case& c : runs) {
        SCOPED_TRACE(c.runKind);
        ui.engine->runKind.store(c.runKind);
        ui.engine->state.store(STATE_PROCESSING);
        pointAt(testskin::kAll);
        EXPECT_EQ(shown(), c.expected);
        pointAt(testskin::kStop);
        std::vector<int> withHover = c.expected;
        withHover.push_back(MAIN_STOP_HOVER);
        EXPECT_EQ(shown(), withHover);
    }
    ui.engine->state.store(STATE_IDLE);

    // The playback window open greys the library and CD buttons only.
    ui.playbackOpen = true;
    window->refreshButtonImages();
    EXPECT_EQ(shown(), (std::vector<int>{MAIN_ALL_GREYED, MAIN_CD_GREYED}));
    ui.playbackOpen = false;
}

TEST_F(MainWindowTest, PercentageAndProgressFrame) {
    ASSERT_TRUE(start());
    struct Case {
        float fraction;
        QString text;
        int frame;  // 0: none
    };
    const std::vector<Case> cases = {
        {0.02f, " 2%", 0},  {0.03f, " 3%", 1},  {0.5f, "50%", 10},
        {0.98f, "98%", 19}, {0.99f, "99%", 19}, {1.0f, "99%", 19},
    };
    ui.engine->runKind.store(RUN_ENTIRE_LIBRARY);
    ui.engine->state.store(STATE_BUILDING_LIST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        ui.engine->analysisFraction.store(c.fraction);
        ASSERT_TRUE(window->refreshProgress());
        EXPECT_EQ(window->percentageText()->text(), c.text);
        for (int n = 1; n <= kMainProgressFrames; ++n)
            EXPECT_EQ(visible(MAIN_PROGRESS_BASE + n), n == c.frame) << n;
    }
    ASSERT_TRUE(window->refreshStatusLines());
    EXPECT_EQ(statusLines(), "Library analysis in progress...|");

    // The animation steps through its sixteen frames and starts again.
    ui.animationFrame = kLastAnimationFrame;
    ASSERT_TRUE(window->refreshAnimation());
    EXPECT_EQ(ui.animationFrame, kFirstAnimationFrame);
    EXPECT_TRUE(visible(kFirstAnimationFrame));
    EXPECT_FALSE(visible(kLastAnimationFrame));

    ui.engine->state.store(STATE_IDLE);
    ASSERT_TRUE(window->refreshProgress());
    ASSERT_TRUE(window->refreshAnimation());
    EXPECT_EQ(window->percentageText()->text(), "");
    for (int n = 1; n <= kMainProgressFrames; ++n)
        EXPECT_FALSE(visible(MAIN_PROGRESS_BASE + n)) << n;
    for (int n = kFirstAnimationFrame; n <= kLastAnimationFrame; ++n)
        EXPECT_FALSE(visible(n)) << n;
}

TEST_F(MainWindowTest, DetailsListShowsTheSongsToEnhanceSortedByHeader) {
    ASSERT_TRUE(start());
    select({addSong("beta"), addSong("Alpha"), addSong("Gone", Content::Absent), addSong("gamma"),
            addSong("Done", Content::Signed)});
    DetailsList* list = window->detailsList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() == 5; }, 20000));
    auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < list->rowCount(); ++r)
            texts << list->text(r, c);
        return texts;
    };
    // The songs to enhance first, then the skipped ones; each group sorted.
    EXPECT_EQ(column(0), (QStringList{"Alpha", "beta", "gamma", "Done", "Gone"}));
    EXPECT_EQ(column(1), (QStringList{"Artist Alpha", "Artist beta", "Artist gamma", "Artist Done",
                                      "Artist Gone"}));
    EXPECT_EQ(list->skipReason(2), "");
    EXPECT_EQ(list->skipReason(4), "file missing");
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Artist");
    EXPECT_EQ(list->geometry(), skin().element(MAIN_TEXT_DETAILS_LIST)->textRect);

    list->sortByColumn(0);  // the first column was ascending: now descending
    EXPECT_EQ(column(0), (QStringList{"gamma", "beta", "Alpha", "Gone", "Done"}));
    EXPECT_EQ(list->skipReason(3), "file missing");
    list->sortByColumn(1);  // a new column starts ascending
    EXPECT_EQ(column(0), (QStringList{"Alpha", "beta", "gamma", "Done", "Gone"}));
    list->sortByColumn(1);
    EXPECT_EQ(column(0), (QStringList{"gamma", "beta", "Alpha", "Gone", "Done"}));

    // The user cannot select a row.
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    list->selectRow(1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
}

// A cell that showed a skipped song and then shows a song to enhance (the
// sort moves rows into other cells) loses every mark of the skipped one.
TEST(DetailsListMarks, ACellTakesTheMarksOfTheSongItShows) {
    DetailsList list(nullptr);
    list.refill({{"Zed", "Artist Zed", "file missing"}, {"Alpha", "Artist Alpha", ""}});
    ASSERT_EQ(list.text(0, 0), "Alpha");
    for (int c = 0; c < 2; ++c) {
        const QTableWidgetItem* shown = list.item(0, c);
        EXPECT_TRUE(shown->toolTip().isEmpty()) << c;
        EXPECT_FALSE(shown->font().italic()) << c;
        EXPECT_FALSE(shown->data(Qt::ForegroundRole).isValid()) << c;
        EXPECT_TRUE(shown->data(Qt::AccessibleDescriptionRole).toString().isEmpty()) << c;
        const QTableWidgetItem* skipped = list.item(1, c);
        EXPECT_EQ(skipped->toolTip(), "Skipped: file missing") << c;
        EXPECT_TRUE(skipped->font().italic()) << c;
        EXPECT_EQ(skipped->foreground().color().alpha(), 140) << c;
    }
    EXPECT_EQ(list.skipReason(0), "");
    EXPECT_EQ(list.skipReason(1), "file missing");
}

TEST(DetailsListCompare, UpperCaseOverTheFirst512Characters) {
    EXPECT_EQ(compareListTexts("abc", "ABC"), 0);
    EXPECT_LT(compareListTexts("abc", "abd"), 0);
    EXPECT_GT(compareListTexts("b", "A"), 0);
    EXPECT_EQ(compareListTexts(QString(512, 'x') + "a", QString(512, 'X') + "b"), 0);
    EXPECT_LT(compareListTexts(QString(511, 'x') + "a", QString(511, 'x') + "b"), 0);
}

TEST_F(MainWindowTest, TooltipsAndMenu) {
    ASSERT_TRUE(start());
    struct Case {
        testskin::Box box;
        const char* tip;
    };
    for (const Case& c :
         {Case{testskin::kMenu, "Menu"}, Case{testskin::kStop, "Stop Processing"},
          Case{testskin::kMinimize, "Minimize"}, Case{testskin::kClose, "Close"},
          Case{testskin::kLogo, "Visit iZEL Website"}, Case{testskin::kCd, "Rip and Enhance CD"},
          Case{testskin::kAll, "Enhance Entire Library"},
          Case{testskin::kSelected, "Enhance Selected Songs"}, Case{testskin::kDrag, ""}}) {
        SCOPED_TRACE(c.tip);
        EXPECT_EQ(window->tooltipAt(QPoint(c.box.centreX(), c.box.centreY())), c.tip);
    }

    auto titles = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        return texts;
    };
    std::unique_ptr<QMenu> menu(window->buildMenu());
    EXPECT_EQ(titles(menu.get()), (QStringList{"Options...", "Help..."}));
    EXPECT_EQ(titles(menu->actions()[1]->menu()), (QStringList{"Manual...", "About..."}));

    // With a backup recorded the Backups menu appears between them.
    const std::shared_ptr<IITTrack> enhanced = addSong("Replaced");
    TrackIds ids;
    ASSERT_EQ(enhanced->GetITObjectIDs(ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId),
              S_OK);
    ASSERT_EQ(itunesZelpOperationsRecordReplacement(ui.engine, (music / "x.bak").string(), ids, 1),
              OKAY);
    menu.reset(window->buildMenu());
    EXPECT_EQ(titles(menu.get()), (QStringList{"Options...", "Backups...", "Help..."}));
    EXPECT_EQ(titles(menu->actions()[1]->menu()), (QStringList{"Restore...", "Delete..."}));

    // Entries of dialogs built elsewhere call their hooks.
    int options = 0;
    window->dialogs().options = [&] { ++options; };
    menu.reset(window->buildMenu());
    menu->actions()[0]->trigger();
    EXPECT_EQ(options, 1);
}

TEST_F(MainWindowTest, MinimizeAndCloseRegions) {
    ASSERT_TRUE(start());
    click(testskin::kMinimize);
    EXPECT_TRUE(window->isMinimized());
    // Minimized, the timer leaves everything as it was.
    select({addSong("While minimized")});
    QTest::qWait(600);
    EXPECT_FALSE(visible(MAIN_SELECTED_READY));
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_SELECTED_READY); }, 20000));
    click(testskin::kClose);
    EXPECT_TRUE(ui.shutdownDone);
    EXPECT_EQ(ui.engine, nullptr);
    EXPECT_FALSE(window->isVisible());
}

// An issue the worker raises is shown in the message window while the run
// goes on: a CD run without a disc says so and finishes.
TEST_F(MainWindowTest, AWorkersIssueIsShownInTheMessageWindow) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    click(testskin::kCd);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.messageWindow != nullptr; }, 5000));
    EXPECT_EQ(ui.messageWindow->text(),
              "Unable to rip and enhance CD.\nPlease make sure you have an audio CD in your "
              "drive.\n");
    EXPECT_TRUE(ui.messageWindow->isVisible());
    EXPECT_TRUE(boxes.texts().empty());  // no summary: nothing was given up

    // A second issue from another thread goes on top; the sender does not
    // wait for the window. Codes outside 1..15 show nothing.
    MessageWindowDialog* shown = ui.messageWindow;
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        itunesZelp_IssueMsgString(ui.engine, ISSUE_DISK_SPACE, "");
        itunesZelp_IssueMsgString(ui.engine, 16, "");
        itunesZelp_IssueMsgString(ui.engine, ISSUE_REPLACE_SONG_FILE, "/music/a song.mp3");
        sent = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.load(); }, 10000));
    worker.join();
    const QString expected =
        "Unable to replace song file\n   /music/a song.mp3\n"
        "Not enough disk space to complete song enhancement.\nPlease free up space on your "
        "disc drive.\n"
        "Unable to rip and enhance CD.\nPlease make sure you have an audio CD in your "
        "drive.\n";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->text() == expected; }, 5000))
        << shown->text().toStdString();
    EXPECT_EQ(ui.messageWindow, shown);
}

// Issues a worker raises while the window's thread is busy elsewhere: the
// worker goes on without it, and once the window's thread is free again it
// shows each issue once, the newest on top, and answers every one.
TEST_F(MainWindowTest, IssuesRaisedWhileTheWindowIsBusyAreShownOnceInOrder) {
    ASSERT_TRUE(start());
    std::promise<void> raised;
    std::future<void> done = raised.get_future();
    // The window's thread handles nothing until the worker has finished.
    std::thread worker([&] {
        itunesZelp_IssueMsgString(ui.engine, ISSUE_INSERT_MP3_TAG, "/music/one.mp3");
        itunesZelp_IssueMsgString(ui.engine, ISSUE_INSERT_M4A_TAG, "/music/two.m4a");
        itunesZelp_IssueMsgString(ui.engine, ISSUE_CANNOT_PROCESS, "");
        raised.set_value();
    });
    const bool raisedWhileBusy =
        done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(raisedWhileBusy) << "the worker waited for the window's thread";
    worker.join();
    EXPECT_EQ(ui.messageWindow, nullptr);

    const QString expected =
        "Unable to process song.\n"
        "Unable to insert M4A Tag\n   /music/two.m4a\n"
        "Unable to insert MP3 Tag\n   /music/one.mp3\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.messageWindow != nullptr; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(ui.messageWindow->text(), expected);
    EXPECT_FALSE(ui.engine->messages.take().has_value());
}

// A tick reads what it shows from memory: the selection's titles and
// artists were named when the selection was analysed, so refilling the
// list asks the host nothing.
TEST_F(MainWindowTest, ATickAsksTheHostNothing) {
    ASSERT_TRUE(start());
    select({addSong("First"), addSong("Second")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->detailsList()->rowCount() == 2; }, 20000));
    // Analysed once more on this thread, with the watcher out of the way:
    // the next tick refills the list.
    stopSelectionWatcher(ui);
    ui.engine->selection.resumeWatcher();
    ui.engine->resultsChanged.store(1);
    hostFaults().reset();
    ASSERT_EQ(itunesZelpAnalyseSelection(ui.engine), OKAY);
    EXPECT_GT(hostFaults().calls("IITTrack.get_Name"), 0);  // named by the analysis
    hostFaults().reset();
    itunesZelgOnTimer(ui);
    for (const char* call : {"IITTrack.get_Name", "IITTrack.get_Artist", "IITTrack.get_Album",
                             "IiTunes.GetITObjectByID"})
        EXPECT_EQ(hostFaults().calls(call), 0) << call;
    ASSERT_EQ(window->detailsList()->rowCount(), 2);
    EXPECT_EQ(window->detailsList()->text(0, 0), "First");
    EXPECT_EQ(window->detailsList()->text(0, 1), "Artist First");
}

// Stopping a run from the window keeps delivering the worker's messages
// while the stop waits: the worker's last send is handled within the stop,
// not after it gives up.
TEST_F(MainWindowTest, StopHandlesTheWorkersSendsWhileItWaits) {
    ASSERT_TRUE(start());
    select({addSong("Held")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_SELECTED_READY); }, 20000));
    hostFaults().holdConversions(true);
    click(testskin::kSelected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.engine->stage.load() >= 2; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_STOP_ACTIVE); }, 5000));
    click(testskin::kStop);
    // The stop has returned: the run is over and its worker has sent its
    // last message and ended.
    EXPECT_EQ(ui.engine->state.load(), STATE_IDLE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.engine->workerActive.load() == 0; }, 1000));
    hostFaults().holdConversions(false);
}

}  // namespace
