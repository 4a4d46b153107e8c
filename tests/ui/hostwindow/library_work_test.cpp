// The File menu's library work through the window: importing a folder with
// what was skipped and why, drops on playlists (a smart playlist refuses
// them), and removing from a playlist against deleting from the library.

#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "host_window_fixture.h"
#include "ui/hostwindow/source_list_model.h"

namespace fs = std::filesystem;
using hostwindow::PlaylistEntry;
using hostwindow::PlaylistRole;

namespace {

// The mime data of dragged table rows.
QMimeData* draggedRows(hostwindow::TrackTableModel* model, const std::vector<int>& rows) {
    QModelIndexList indexes;
    for (int row : rows)
        indexes << model->index(row, 0);
    return model->mimeData(indexes);
}

}  // namespace

class HostWindowLibraryTest : public HostWindowTest {
  protected:
    // Drops `data` on the sidebar item of `playlist` as the view does.
    bool dropOn(const PlaylistIds& playlist, QMimeData* data) {
        const QModelIndex target =
            hostWindow->sourceModel()->indexOf({playlist.sourceId, playlist.playlistId, 0, 0});
        EXPECT_TRUE(target.isValid());
        std::unique_ptr<QMimeData> owned(data);
        EXPECT_TRUE(
            hostWindow->sourceModel()->canDropMimeData(data, Qt::CopyAction, -1, -1, target));
        hostWindow->sourceModel()->dropMimeData(data, Qt::CopyAction, -1, -1, target);
        return true;
    }
    bool waitForImport() {
        return hwtest::waitUntil(
            [&] { return hostWindow->importJob() && !hostWindow->importJob()->running(); }, 20000);
    }
    bool exists(const TrackIds& ids) {
        std::shared_ptr<IITObject> object;
        return context->application()->GetITObjectByID(ids.sourceId, ids.playlistId, ids.trackId,
                                                       ids.databaseId, object) == S_OK;
    }
    PlaylistEntry entryOf(const PlaylistIds& ids) {
        PlaylistEntry entry;
        hostWindow->sourceModel()->entryAt(
            hostWindow->sourceModel()->indexOf({ids.sourceId, ids.playlistId, 0, 0}), entry);
        return entry;
    }
};

// A folder with songs in sub-folders and files that are not songs: the songs
// are added, each other file is listed with the host's reason, and the
// library view shows the new songs.
TEST_F(HostWindowLibraryTest, ImportFolderAddsSongsAndListsWhatWasSkipped) {
    const fs::path folder = sandbox.root() / "incoming";
    fs::create_directories(folder / "disc 1" / "deeper");
    writeSilentWav((folder / "disc 1" / "one.wav").string(), 1);
    writeSilentWav((folder / "disc 1" / "deeper" / "two.wav").string(), 2);
    sandbox.writeFile(folder / "notes.txt", "liner notes, not a song");
    sandbox.writeFile(folder / "empty.wav", "");
    sandbox.writeFile(folder / "broken.wav", "RIFF....WAVEjunkjunkjunk");
    const int before = libraryCount();

    prompts.folder = QString::fromStdString(folder.string());
    hostWindow->importPaths({prompts.folder}, hostWindow->currentPlaylist());
    ASSERT_TRUE(waitForImport());

    EXPECT_EQ(libraryCount(), before + 2);
    const hostwindow::ImportReport& report = hostWindow->importJob()->report();
    EXPECT_EQ(report.added, 2);
    ASSERT_EQ(report.skipped.size(), 3u);
    for (const auto& [path, reason] : report.skipped) {
        EXPECT_FALSE(reason.isEmpty()) << path.toStdString();
        EXPECT_FALSE(path.endsWith(".wav") && path.contains("disc 1")) << path.toStdString();
    }
    // The person is told, with the skipped files and their reasons listed.
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages.last().contains("2 songs added"))
        << prompts.messages.last().toStdString();
    EXPECT_TRUE(prompts.messages.last().contains("3 files were skipped"));
    for (const char* name : {"notes.txt", "empty.wav", "broken.wav"})
        EXPECT_TRUE(prompts.details.last().contains(name)) << name;
    // The library shown in the window has the new songs.
    EXPECT_EQ(rows(), before + 2);
    EXPECT_TRUE(names().contains("one"));

    // Importing the same folder again adds nothing and says why.
    hostWindow->importPaths({prompts.folder}, hostWindow->currentPlaylist());
    ASSERT_TRUE(waitForImport());
    EXPECT_EQ(hostWindow->importJob()->report().added, 0);
    EXPECT_EQ(libraryCount(), before + 2);
    EXPECT_TRUE(prompts.details.last().contains("already in the library"));
}

TEST_F(HostWindowLibraryTest, ImportOfAMissingPathSaysSo) {
    hostWindow->importPaths({QString::fromStdString((sandbox.root() / "gone").string())},
                            hostWindow->currentPlaylist());
    ASSERT_TRUE(waitForImport());
    ASSERT_EQ(hostWindow->importJob()->report().skipped.size(), 1u);
    EXPECT_EQ(hostWindow->importJob()->report().skipped[0].second, "no such file or folder");
}

// Files dropped on a playlist of the person's own are imported into the
// library and put in that playlist.
TEST_F(HostWindowLibraryTest, FilesDroppedOnAPlaylistGoIntoIt) {
    const PlaylistIds mix = showNew(createPlaylist("Mix"));
    const fs::path song = sandbox.root() / "dropped.wav";
    writeSilentWav(song.string(), 1);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(song.string()))});
    dropOn(mix, data);
    ASSERT_TRUE(waitForImport());
    EXPECT_EQ(hostWindow->importJob()->report().added, 1);
    EXPECT_EQ(names(), QStringList{"dropped"});
}

// Songs dragged onto a user playlist are added; a smart playlist refuses them
// with a message that says why, and is left as it was.
TEST_F(HostWindowLibraryTest, SmartPlaylistRefusesDropsUserPlaylistTakesThem) {
    add({.name = "Rock One", .genre = "Rock", .file = "r1.mp3"});
    add({.name = "Jazz One", .genre = "Jazz", .file = "j1.mp3"});
    const PlaylistIds smart = createSmart("Rock Songs", "genre is Rock");
    const PlaylistIds mix = createPlaylist("Mix");
    hostWindow->reloadSources();
    hostWindow->reloadTracks();
    EXPECT_EQ(entryOf(smart).role, PlaylistRole::Smart);
    EXPECT_EQ(entryOf(mix).role, PlaylistRole::User);
    ASSERT_EQ(rows(), 2);  // the library

    dropOn(smart, draggedRows(model(), {1}));  // Jazz One
    ASSERT_EQ(prompts.warnings, 1);
    EXPECT_TRUE(prompts.messages.last().contains("\u201cRock Songs\u201d is a smart playlist"))
        << prompts.messages.last().toStdString();
    ASSERT_TRUE(hostWindow->showPlaylist({smart.sourceId, smart.playlistId, 0, 0}));
    EXPECT_EQ(names(), QStringList{"Rock One"});

    hostWindow->sourceView()->setCurrentIndex(
        hostWindow->sourceModel()->indexOfRole(PlaylistRole::Library));
    ASSERT_EQ(rows(), 2);
    dropOn(mix, draggedRows(model(), {0, 1}));
    EXPECT_EQ(prompts.warnings, 1) << prompts.messages.last().toStdString();
    hostWindow->showPlaylist({mix.sourceId, mix.playlistId, 0, 0});
    EXPECT_EQ(names(), (QStringList{"Rock One", "Jazz One"}));
}

// Remove from Playlist takes the song out of that playlist only; Delete from
// Library takes it out of the library and every playlist; the files stay;
// a person who says no changes nothing.
TEST_F(HostWindowLibraryTest, RemoveFromPlaylistAgainstDeleteFromLibrary) {
    const TrackIds a = add({.name = "Keep", .file = "keep.mp3"});
    const TrackIds b = add({.name = "Drop", .file = "drop.mp3"});
    const TrackIds c = add({.name = "Gone", .file = "gone.mp3"});
    const PlaylistIds mix = createPlaylist("Mix");
    addToPlaylist(mix, {a, b, c});
    showNew(mix);
    ASSERT_EQ(names(), (QStringList{"Keep", "Drop", "Gone"}));

    prompts.confirmAnswer = false;
    selectRows({1});
    EXPECT_FALSE(hostWindow->removeSelectionFromPlaylist());
    EXPECT_FALSE(hostWindow->deleteSelectionFromLibrary());
    EXPECT_EQ(prompts.confirms, 2);
    EXPECT_EQ(rows(), 3);

    prompts.confirmAnswer = true;
    selectRows({1});
    ASSERT_TRUE(hostWindow->removeSelectionFromPlaylist());
    EXPECT_EQ(names(), (QStringList{"Keep", "Gone"}));
    EXPECT_EQ(libraryCount(), 3) << "removing from a playlist keeps the song";

    selectRows({1});
    ASSERT_TRUE(hostWindow->deleteSelectionFromLibrary());
    EXPECT_TRUE(prompts.messages.last().contains("The files stay on disk"));
    EXPECT_EQ(names(), QStringList{"Keep"});
    EXPECT_EQ(libraryCount(), 2);
    EXPECT_TRUE(exists(b)) << "the song removed from the playlist is still in the library";
    EXPECT_FALSE(exists(c));
    EXPECT_TRUE(fs::exists(at("gone.mp3"))) << "the file stays on disk";

    // Only user playlists have entries to remove.
    hostWindow->showPlaylist({a.sourceId, a.playlistId, 0, 0});
    selectRows({0});
    EXPECT_FALSE(hostWindow->removeSelectionFromPlaylist());
}

// Changes made by someone else (an iZEL run) show without the person doing
// anything, and at once: the host tells the window what changed.
TEST_F(HostWindowLibraryTest, ChangesMadeElsewhereShowAtOnce) {
    ASSERT_EQ(rows(), 0);
    const auto soon = [](const std::function<bool()>& done) {
        return hwtest::waitUntil(done, 1000);
    };
    const TrackIds song = add({.name = "From Elsewhere", .file = "elsewhere.mp3"});
    EXPECT_TRUE(soon([&] { return rows() == 1; }));
    EXPECT_EQ(names(), QStringList{"From Elsewhere"});

    ASSERT_EQ(trackOf(song)->put_Name("Renamed Elsewhere"), S_OK);
    EXPECT_TRUE(soon([&] { return names() == QStringList{"Renamed Elsewhere"}; }))
        << names().join(QLatin1Char(',')).toStdString();

    const PlaylistIds mix = createPlaylist("Made Elsewhere");
    EXPECT_TRUE(soon([&] { return entryOf(mix).name == "Made Elsewhere"; }));

    add({.name = "Second", .file = "second.mp3"});
    ASSERT_TRUE(soon([&] { return rows() == 2; }));
    selectRows({0, 1});
    ASSERT_EQ(trackOf(song)->Delete(), S_OK);
    EXPECT_TRUE(soon([&] { return names() == QStringList{"Second"}; }))
        << names().join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(hostWindow->trackView()->selectionModel()->selectedRows().size(), 1)
        << "the song still there stays selected";
}

// A long import runs beside the window: the window keeps handling events,
// the status bar counts the files, and Stop ends it early.
TEST_F(HostWindowLibraryTest, LongImportShowsProgressAndStops) {
    const fs::path folder = sandbox.root() / "many";
    fs::create_directories(folder);
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i)
        sandbox.writeFile(folder / ("note" + std::to_string(i) + ".txt"), "not a song");

    QStringList progressShown;
    int ticksWhileRunning = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (hostWindow->importJob() && hostWindow->importJob()->running()) {
            ++ticksWhileRunning;
            progressShown << hostWindow->statusText();
        }
    });
    tick.start(5);
    hostWindow->importPaths({QString::fromStdString(folder.string())},
                            hostWindow->currentPlaylist());
    ASSERT_TRUE(waitForImport());
    const hostwindow::ImportReport& all = hostWindow->importJob()->report();
    EXPECT_FALSE(all.cancelled);
    EXPECT_EQ(all.skipped.size(), static_cast<size_t>(kFiles));
    EXPECT_GT(ticksWhileRunning, 0) << "the window handled events during the import";
    EXPECT_TRUE(progressShown.filter(QRegularExpression("Importing .+ of 3.?000")).size() > 0)
        << progressShown.join(" / ").toStdString();

    // Again, stopped at the first progress shown.
    QToolButton* stop = nullptr;
    for (QToolButton* button : hostWindow->findChildren<QToolButton*>())
        if (button->text() == "Stop")
            stop = button;
    ASSERT_NE(stop, nullptr);
    hostWindow->importPaths({QString::fromStdString(folder.string())},
                            hostWindow->currentPlaylist());
    ASSERT_TRUE(hwtest::waitUntil([&] { return stop->isVisible(); }));
    stop->click();
    ASSERT_TRUE(waitForImport());
    const hostwindow::ImportReport& stopped = hostWindow->importJob()->report();
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_LT(stopped.skipped.size(), static_cast<size_t>(kFiles));
    // Told in a message when files were skipped, else in the status bar.
    const QString told = stopped.skipped.empty() ? hostWindow->statusBar()->currentMessage()
                                                 : prompts.messages.last();
    EXPECT_TRUE(told.startsWith("Import stopped.")) << told.toStdString();
}
