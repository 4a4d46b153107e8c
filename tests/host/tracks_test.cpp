/*
 * Tests track listing, lookups and the player through the HostTest fixture. The cases cover the
 * library listing skipping streams, missing files and files without an extension, a listing after
 * a failed bring-up, a stop request from another thread during an enumeration, paths and
 * extensions, tracks deleted meanwhile, text passed through unchanged, selection with the current
 * track as fallback, source listings with iPod detection, and player volume and position. Each
 * test adds tracks to the fixture's host, calls the functions under test with the fixture's
 * context and checks their outputs and trace lines.
 */
#include "host/tracks.h"
#include "host/track_objects.h"

#include <gtest/gtest.h>

#include <thread>

#include "host_fixture.h"

namespace {

using TracksTest = HostTest;

// Six tracks are added, but only One, Two and Three can be processed. The list gets one entry per
// library track (6), the usable songs fill entries 0 to 2 in library order, and count is 3. The
// rest stay unset. A dot in a folder name does not count as an extension.
TEST_F(TracksTest, LibraryListSkipsStreamsAndMissingFiles) {
    addTrack("One", "/music/One.m4a");
    addTrack("Radio", "http://radio.example/stream", ITTrackKindURL);
    addTrack("Two", "/music/Two.mp3");
    addTrack("Gone", "");
    addTrack("Three", "/music/Three.wav");
    // A file without an extension cannot be processed; the others still can.
    addTrack("Bare", "/music.d/Bare");
    ItunesSdkSongList list;
    int count = -1;
    ASSERT_EQ(itunesSdkGetMainLibrarySongs(context, list, count), OKAY);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(trace.count("itunesSdkGetMainLibrarySongs: No extension, skipped: /music.d/Bare"), 1);
    std::string name;
    ASSERT_EQ(itunesSdkGetSongName(context, list[2].ids, name, 512), OKAY);
    EXPECT_EQ(name, "Three");
    EXPECT_FALSE(list[3].ids.isSet());
    // Only "Gone", with its empty location, counts as missing; the stream is skipped without that
    // line.
    EXPECT_EQ(trace.count("itunesSdkGetMainLibrarySongs: File is missing"), 1);
    EXPECT_EQ(trace.count("               itunesSdkGetMainLibrarySongs: Song added to array"), 3);
    // The busy flag is cleared again once the listing returns.
    EXPECT_EQ(context->enumerationBusy.load(), 0);
}

// A bring-up that gives up leaves the context without the host: the listing
// fails instead of answering an empty library.
TEST_F(TracksTest, LibraryListFailsAfterABringUpThatGaveUp) {
    addTrack("One", "/music/One.m4a");
    std::shared_ptr<IiTunes> other;
    // A second host instance quits the shared host, so the next bring-up has to start it again
    // while creation keeps failing.
    ASSERT_EQ(hostCreateInstance(other), S_OK);
    ASSERT_EQ(other->Quit(), S_OK);  // the host went away under us
    hostFaults().failCreation(E_FAIL, 20);
    int hostUp = 1;
    ASSERT_EQ(itunesSdkBringUpItunes(context, hostUp), OKAY);
    // Giving up leaves no application and no event cookie on the context.
    EXPECT_EQ(hostUp, 0);
    EXPECT_FALSE(context->application());
    EXPECT_EQ(context->eventCookie, 0u);
    ItunesSdkSongList list;
    int count = -1;
    EXPECT_EQ(itunesSdkGetMainLibrarySongs(context, list, count), NOT_OKAY);
    EXPECT_EQ(count, 0);
}

TEST_F(TracksTest, StopRequestEndsTheEnumerationAfterTheCurrentTrack) {
    for (int i = 1; i <= 15; ++i)
        addTrack("Song " + std::to_string(i), "/music/" + std::to_string(i) + ".m4a");
    // A stop with no enumeration running answers at once.
    ASSERT_EQ(itunesSdkStopGetMainLibrarySongs(context), OKAY);
    // No sleep was needed, so the stop did not wait for an enumeration.
    EXPECT_EQ(clock.sleepCount(), 0u);

    std::thread stopper;
    int stopResult = -1;
    // The hook runs on the enumerating thread for each trace line. At the tenth "Song added" line
    // it starts the stop on another thread and spins until the stop flag is set. This makes sure
    // the stop lands before the enumeration reaches its next track. The joinable check keeps it to
    // a single stopper.
    trace.onLine = [&](const std::string& line) {
        if (line.find("Song added to array") == std::string::npos || stopper.joinable() ||
            trace.count("Song added to array") < 10)
            return;
        // The tenth song: the user asks to stop from another thread.
        stopper = std::thread([&] { stopResult = itunesSdkStopGetMainLibrarySongs(context); });
        while (context->enumerationStop.load() == 0)
            std::this_thread::yield();
    };
    ItunesSdkSongList list;
    int count = 0;
    ASSERT_EQ(itunesSdkGetMainLibrarySongs(context, list, count), OKAY);
    // The stopper is joined before the hook is cleared, because the hook's lambda captured it by
    // reference.
    stopper.join();
    trace.onLine = nullptr;
    // The enumeration ended right after the tenth track.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(stopResult, OKAY);
    EXPECT_EQ(context->enumerationBusy.load(), 0);
}

TEST_F(TracksTest, PathsAndExtensions) {
    const TrackIds song = addTrack("Song", "/music/Straße \"Live\".m4a");
    const TrackIds noDot = addTrack("Odd", "/music/noextension");
    const TrackIds dottedFolder = addTrack("Folder", "/music/v1.2/noextension");
    const TrackIds stream = addTrack("Radio", "http://radio.example/s.mp3", ITTrackKindURL);
    std::string path, extension;
    int found = 0;
    // A path with non-ASCII letters and quotes comes back unchanged, and the extension comes back
    // in upper case.
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, song, path, found), OKAY);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(path, "/music/Straße \"Live\".m4a");
    ASSERT_EQ(itunesSdkGetSongFileExtension(context, song, extension, found), OKAY);
    EXPECT_EQ(extension, "M4A");
    EXPECT_EQ(itunesSdkGetSongFileExtension(context, noDot, extension, found), NOT_OKAY);
    // The dot in "v1.2" belongs to a folder, so this file has no extension.
    EXPECT_EQ(itunesSdkGetSongFileExtension(context, dottedFolder, extension, found), NOT_OKAY);
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, stream, path, found), OKAY);
    // A stream has no file path, so found is 0 while the call still succeeds.
    EXPECT_EQ(found, 0);
    std::string streamName, streamLocation = "x";
    ASSERT_EQ(itunesSdkUtils_GetTrackNameAndPath(context, trackOf(stream).get(), streamName,
                                                 streamLocation),
              OKAY);
    EXPECT_EQ(streamName, "Radio");
    EXPECT_EQ(streamLocation, "");

    // A track deleted meanwhile is not an error.
    ASSERT_EQ(itunesSdk_IITTrack_Delete(context, trackOf(song).get()), S_OK);
    std::shared_ptr<IITTrack> none;
    // A lookup of a deleted track succeeds with an empty result. The lookups after it clear their
    // outputs to empty text and 0 rather than keeping the old values.
    ASSERT_EQ(itunesSdkGet_ITrackByIDs(context, song, none), OKAY);
    EXPECT_FALSE(none);
    path = "old";
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, song, path, found), OKAY);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(path, "");
    std::string name = "x", artist = "x", album = "x", genre = "x";
    int bitRate = 7;
    ASSERT_EQ(itunesSdkGetSongMatchCriteria(context, song, name, artist, album, genre, extension,
                                            bitRate),
              OKAY);
    EXPECT_EQ(name + artist + album + genre + extension, "");
    EXPECT_EQ(bitRate, 0);
    int sampleRate = 7;
    ASSERT_EQ(itunesSdkGetSongFormat(context, song, bitRate, sampleRate), OKAY);
    EXPECT_EQ(sampleRate, 0);
    int onIPod = 0;
    // Only the iPod check fails for a deleted track.
    EXPECT_EQ(itunesSdkIsTrackOnIPod(context, song, onIPod), NOT_OKAY);
}

TEST_F(TracksTest, HostTextPassesThroughUnharmed) {
    TrackInfo info;
    // The name is 300 'n' plus 29 more characters (329 in all), so the 300 buffer below is too
    // small.
    info.name = std::string(300, 'n') + "\"quoted\" 'single' – Ünïcödé ✓";
    info.artist = "Artist, \"The\"";
    info.album = "Альбом";
    info.genre = "Rock";
    info.bitRate = 256;
    info.sampleRate = 44100;
    info.location = "/music/a.mp3";
    const TrackIds ids = addTrack(info);
    std::string name, artist, album, genre, extension;
    int bitRate = 0;
    ASSERT_EQ(
        itunesSdkGetSongMatchCriteria(context, ids, name, artist, album, genre, extension, bitRate),
        OKAY);
    EXPECT_EQ(name, info.name);
    EXPECT_EQ(artist, info.artist);
    EXPECT_EQ(album, info.album);
    EXPECT_EQ(extension, "MP3");
    EXPECT_EQ(bitRate, 256);
    // A name buffer too small refuses the name rather than cutting it.
    EXPECT_EQ(itunesSdkGetSongName(context, ids, name, 300), NOT_OKAY);
    EXPECT_EQ(name, info.name);
}

TEST_F(TracksTest, SelectionCurrentTrackOrNothing) {
    ItunesSdkSongList list;
    int count = -1;
    ASSERT_EQ(itunesSdkGetSelectedSongs(context, list, count), OKAY);
    // With nothing selected and nothing playing, the selection is empty.
    EXPECT_EQ(count, 0);

    const TrackIds a = addTrack("A", "/music/a.m4a");
    const TrackIds radio = addTrack("Radio", "http://x/", ITTrackKindURL);
    const TrackIds b = addTrack("B", "/music/b.m4a");
    // The selection order is kept, and the stream in it is dropped.
    ASSERT_EQ(control->SetSelection({trackOf(b), trackOf(radio), trackOf(a)}), S_OK);
    ASSERT_EQ(itunesSdkGetSelectedSongs(context, list, count), OKAY);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].ids, b);
    EXPECT_EQ(list[1].ids, a);

    // Nothing selected: the current track stands in.
    ASSERT_EQ(control->SetSelection({}), S_OK);
    // Loading the imported file into the player makes it the current track, which then stands in
    // for the empty selection.
    const TrackIds played = importWav("played.wav", 2);
    std::string path;
    int found = 0;
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, played, path, found), OKAY);
    ASSERT_EQ(itunesSdkPlayerLoadFile(context, path), OKAY);
    ASSERT_EQ(itunesSdkGetSelectedSongs(context, list, count), OKAY);
    ASSERT_EQ(count, 1);
    TrackIds current;
    ASSERT_EQ(itunesSdkGetCurrentTrackIds(context, found, current), OKAY);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(list[0].ids, current);
    EXPECT_EQ(current.trackId, played.trackId);
}

TEST_F(TracksTest, SourcesAndIPod) {
    addTrack("Library song", "/music/l.m4a");
    std::shared_ptr<IITSource> cd, iPod;
    // An audio CD with two tracks and an iPod with one are added beside the library song.
    ASSERT_EQ(control->AttachSource(ITSourceKindAudioCD, "Audio CD", cd), S_OK);
    ASSERT_EQ(control->AttachSource(ITSourceKindIPod, "My iPod", iPod), S_OK);
    TrackInfo info;
    info.kind = ITTrackKindCD;
    info.location = "/cdrom/Track 01.cda";
    std::shared_ptr<IITTrack> t1, t2, onPod;
    ASSERT_EQ(control->AddSourceTrack(cd, info, t1), S_OK);
    info.location = "/cdrom/Track 02.cda";
    ASSERT_EQ(control->AddSourceTrack(cd, info, t2), S_OK);
    info.kind = ITTrackKindFile;
    info.location = "/media/ipod/x.m4a";
    ASSERT_EQ(control->AddSourceTrack(iPod, info, onPod), S_OK);

    ItunesSdkSongList list;
    int count = 0;
    ASSERT_EQ(itunesSdkGetSourceSongs(context, ITSourceKindAudioCD, list, count), OKAY);
    ASSERT_EQ(count, 2);
    TrackIds first;
    ASSERT_EQ(itunesSdkTrackIds(context, t1.get(), first), S_OK);
    // The source listing keeps the order in which the tracks were added to the CD.
    EXPECT_EQ(list[0].ids, first);
    ASSERT_EQ(itunesSdkGetSourceSongs(context, ITSourceKindLibrary, list, count), OKAY);
    // Tracks on other sources are not counted in the library.
    EXPECT_EQ(count, 1);

    TrackIds podIds;
    ASSERT_EQ(itunesSdkTrackIds(context, onPod.get(), podIds), S_OK);
    int flag = 0;
    ASSERT_EQ(itunesSdkIsTrackOnIPod(context, podIds, flag), OKAY);
    EXPECT_EQ(flag, 1);
    // list[0] is now the library song, which is not on the iPod.
    ASSERT_EQ(itunesSdkIsTrackOnIPod(context, list[0].ids, flag), OKAY);
    EXPECT_EQ(flag, 0);
}

TEST_F(TracksTest, PlayerControls) {
    // Volumes outside 0 to 100 are refused before the host is called.
    EXPECT_EQ(itunesSdkPlayerSetVolume(context, 101), NOT_OKAY);
    EXPECT_EQ(itunesSdkPlayerSetVolume(context, -1), NOT_OKAY);
    EXPECT_EQ(hostFaults().calls("IiTunes.put_SoundVolume"), 0);
    ASSERT_EQ(itunesSdkPlayerSetVolume(context, 40), OKAY);
    int volume = 0;
    ASSERT_EQ(itunesSdkPlayerGetVolume(context, volume), OKAY);
    EXPECT_EQ(volume, 40);

    int hasTrack = 1, lengthMs = 1;
    std::string location = "x";
    // With no current track, setting the position succeeds without calling the host.
    ASSERT_EQ(itunesSdkPlayerSetPosition(context, 5000), OKAY);  // no current track: nothing
    EXPECT_EQ(hostFaults().calls("IiTunes.put_PlayerPosition"), 0);
    ASSERT_EQ(itunesSdkPlayerGetCurrentTrack(context, hasTrack, location, lengthMs), OKAY);
    EXPECT_EQ(hasTrack, 0);
    EXPECT_EQ(location, "");

    const std::string path = (sandbox.root() / "long.wav").string();
    writeSilentWav(path, 12);
    // Loading a 12-second file makes it the current track without starting playback.
    ASSERT_EQ(itunesSdkPlayerLoadFile(context, path), OKAY);
    int playing = 1;
    ASSERT_EQ(itunesSdkPlayerIsPlaying(context, playing), OKAY);
    EXPECT_EQ(playing, 0);
    ASSERT_EQ(itunesSdkPlayerGetCurrentTrack(context, hasTrack, location, lengthMs), OKAY);
    EXPECT_EQ(hasTrack, 1);
    EXPECT_EQ(lengthMs, 12000);
    ASSERT_EQ(itunesSdkPlayerSetPosition(context, 7999), OKAY);
    int position = 0;
    ASSERT_EQ(itunesSdkPlayerGetPosition(context, position), OKAY);
    // 7999 ms reads back as 7000, so the position is kept in whole seconds, rounded down.
    EXPECT_EQ(position, 7000);
    ASSERT_EQ(itunesSdkPlayerRewind(context), OKAY);
    ASSERT_EQ(itunesSdkPlayerGetPosition(context, position), OKAY);
    EXPECT_EQ(position, 0);
    ASSERT_EQ(itunesSdkPlayerPlay(context), OKAY);
    ASSERT_EQ(itunesSdkPlayerIsPlaying(context, playing), OKAY);
    EXPECT_EQ(playing, 1);
    ASSERT_EQ(itunesSdkPlayerStop(context), OKAY);
    ASSERT_EQ(itunesSdkPlayerIsPlaying(context, playing), OKAY);
    EXPECT_EQ(playing, 0);
}

}  // namespace
