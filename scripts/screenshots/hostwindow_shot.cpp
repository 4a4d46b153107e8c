// Draws the media host's window for the documentation: a small library with
// folders and a smart playlist, a playlist chosen, three songs selected and
// one playing. Writes the window's picture to the file given.
//
//   hostwindow_shot OUT.png SONG.mp3
//
// Run by hostwindow.sh under Xvfb, in a private home.

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "mediahost/api/host.h"
#include "ui/hostwindow/host_window.h"
#include "ui/hostwindow/player_bar.h"
#include "ui/hostwindow/track_table_model.h"

namespace {

// One row of the sample library; seconds is the song's length and becomes durationMs by
// multiplying by 1000, so 241 gives 241000.
struct Song {
    const char* name;
    const char* artist;
    const char* album;
    const char* genre;
    int year, bitRate, seconds;
};

// Twelve songs added after the imported file, so in tracks each kSongs entry sits one index later:
// tracks[0] is the imported song and tracks[10] is kSongs[9].
const Song kSongs[] = {
    {"Harbour Lights", "The Tidewater Band", "Northern Coast", "Rock", 2004, 256, 241},
    {"Paper Boats", "The Tidewater Band", "Northern Coast", "Rock", 2004, 256, 198},
    {"Salt and Cedar", "The Tidewater Band", "Northern Coast", "Rock", 2004, 256, 276},
    {"Evening Train", "Marla Quinn", "Small Hours", "Folk", 2006, 192, 223},
    {"Lantern Song", "Marla Quinn", "Small Hours", "Folk", 2006, 192, 187},
    {"Blue Meridian", "Oskar Lind Trio", "Late Set", "Jazz", 1999, 320, 412},
    {"Seven Steps Down", "Oskar Lind Trio", "Late Set", "Jazz", 1999, 320, 365},
    {"Glasshouse", "Neon Orchard", "Daylight Machines", "Electronic", 2007, 256, 305},
    {"Satellite Summer", "Neon Orchard", "Daylight Machines", "Electronic", 2007, 256, 262},
    {"Quiet Engine", "Neon Orchard", "Daylight Machines", "Electronic", 2007, 256, 289},
    {"Open Road", "Dana Ruiz", "Highway Hymns", "Country", 2003, 128, 214},
    {"Dust on the Dashboard", "Dana Ruiz", "Highway Hymns", "Country", 2003, 128, 231},
};

// The returned pointer stays empty unless QueryInterface fills it, and its status is not looked
// at.
std::shared_ptr<IITUserPlaylist> asUser(const std::shared_ptr<IITPlaylist>& p) {
    std::shared_ptr<IITUserPlaylist> user;
    p->QueryInterface(user);
    return user;
}

}  // namespace

// Exits with 2 on wrong usage and with 1 when the host or the import fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostwindow_shot OUT.png SONG.mp3\n");
        return 2;
    }
    // Both arguments are read before QApplication is built, since QApplication may take the
    // options it recognises out of argv.
    const QString out = QString::fromLocal8Bit(argv[1]);
    const std::string songFile = argv[2];
    QApplication qapp(argc, argv);
    std::string error;
    std::shared_ptr<IiTunes> app;
    std::shared_ptr<IMediaHostControl> control;
    // The three steps run in order and stop at the first failure; the printed text joins the
    // install error with the host's last error, one of which is usually empty.
    if (hostInstall(HostOptions{}, error) != 0 || hostCreateInstance(app) != S_OK ||
        app->QueryInterface(control) != S_OK) {
        std::fprintf(stderr, "hostwindow_shot: %s%s\n", error.c_str(), hostLastError().c_str());
        return 1;
    }
    std::vector<std::shared_ptr<IITTrack>> tracks;
    std::shared_ptr<IITTrack> imported;
    std::string reason;
    // A real file is imported so that the player bar has something it can play; its tags are then
    // rewritten to match the band and album of the first three kSongs entries.
    if (control->ImportFile(songFile, imported, reason) != S_OK) {
        std::fprintf(stderr, "hostwindow_shot: %s\n", reason.c_str());
        return 1;
    }
    imported->put_Name("Morning Tide");
    imported->put_Artist("The Tidewater Band");
    imported->put_Album("Northern Coast");
    imported->put_Genre("Rock");
    imported->put_Year(2004);
    tracks.push_back(imported);
    // Each Song becomes a TrackInfo with a fixed 44100 Hz sample rate and a location built from
    // its name.
    for (const Song& s : kSongs) {
        TrackInfo info;
        info.name = s.name;
        info.artist = s.artist;
        info.album = s.album;
        info.genre = s.genre;
        info.year = s.year;
        info.bitRate = s.bitRate;
        info.sampleRate = 44100;
        info.durationMs = s.seconds * 1000;
        info.location = std::string("/home/person/Music/") + s.name + ".m4a";
        std::shared_ptr<IITTrack> track;
        control->AddTrackInfo(info, track);
        tracks.push_back(track);
    }
    // The folder is made first, and then the playlist is put inside it through the user playlist
    // interfaces.
    std::shared_ptr<IITPlaylist> folder, trip, favourites, rock;
    app->CreateFolder("Summer", folder);
    app->CreatePlaylist("Road Trip", trip);
    asUser(trip)->put_Parent(asUser(folder));
    app->CreatePlaylist("Favourites", favourites);
    control->CreateSmartPlaylist("Rock Songs", "genre is Rock", rock);
    // These are indices into tracks, not kSongs: 0 is the imported song and 10 is kSongs[9]. The
    // playlist gets six songs in this order.
    for (int i : {0, 10, 11, 8, 3, 1}) {
        std::shared_ptr<IITTrack> added;
        asUser(trip)->AddTrack(tracks[static_cast<size_t>(i)], added);
    }
    for (int i : {5, 6, 2}) {
        std::shared_ptr<IITTrack> added;
        asUser(favourites)->AddTrack(tracks[static_cast<size_t>(i)], added);
    }

    auto* window = new hostwindow::HostWindow(app);
    window->show();
    // Only the first two of the four IDs are passed to showPlaylist; the last two are zero.
    int32_t s = 0, p = 0, t = 0, d = 0;
    trip->GetITObjectIDs(s, p, t, d);
    window->showPlaylist({s, p, 0, 0});
    QItemSelection selection;
    auto* model = window->trackModel();
    // Rows 1, 2 and 4 of the shown playlist are each selected across every column, from 0 to
    // ColumnCount - 1. ClearAndSelect then replaces whatever was selected before.
    for (int row : {1, 2, 4})
        selection.select(model->index(row, 0), model->index(row, hostwindow::ColumnCount - 1));
    window->trackView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Playback starts on the imported song, the position is set to 1 and the bar is refreshed so
    // that it shows the new state.
    window->playerBar()->play(*imported);
    app->put_PlayerPosition(1);
    window->playerBar()->refresh();

    // The picture is taken 1.5 seconds after the event loop starts, not before, so the window has
    // been shown by the time grab runs.
    QTimer::singleShot(1500, [&] {
        window->grab().save(out);
        window->close();  // quits the host
    });
    // Runs until the timer closes the window; main returns 0 whether or not the save succeeded.
    QApplication::exec();
    return 0;
}
