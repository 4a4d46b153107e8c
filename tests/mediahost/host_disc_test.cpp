// Audio CDs in the host: a CUE/BIN image the test writes is inserted as a
// source of its own, its tracks ripped through the conversion interface,
// and ejected.

#include <gtest/gtest.h>

#include "mediahost/codec_tools.h"
#include "mediahost/disc_fixture.h"
#include "mediahost/host_fixture.h"

using namespace mhtest;

namespace {

// Opens the source's first playlist (collections count from 1) and checks that it is of the CD
// kind. Its tracks come back through items(), which gives an empty vector for a null collection.
std::vector<std::shared_ptr<IITTrack>> discTracks(const std::shared_ptr<IITSource>& disc) {
    std::shared_ptr<IITPlaylistCollection> playlists;
    std::shared_ptr<IITPlaylist> playlist;
    std::shared_ptr<IITTrackCollection> tracks;
    EXPECT_EQ(disc->get_Playlists(playlists), S_OK);
    EXPECT_EQ(playlists->get_Item(1, playlist), S_OK);
    ITPlaylistKind kind = ITPlaylistKindUnknown;
    // The result of get_Kind is not checked. If the call fails, kind stays Unknown and the next
    // expectation fails.
    playlist->get_Kind(kind);
    EXPECT_EQ(kind, ITPlaylistKindCD);
    EXPECT_EQ(playlist->get_Tracks(tracks), S_OK);
    return items(tracks);
}

// The image is written before up(), so cue_ already exists when it is inserted. audio_[1] is
// compared byte for byte with the WAV rip below.
TEST_F(HostDiscTest, ADiscIsInsertedRippedSampleExactAndEjected) {
    makeImage();
    up();
    std::shared_ptr<IITSource> disc;
    std::string reason;
    ASSERT_EQ(control()->InsertDisc(cue_, disc, reason), S_OK) << reason;
    ITSourceKind kind = ITSourceKindUnknown;
    std::string name;
    disc->get_Kind(kind);
    disc->get_Name(name);
    EXPECT_EQ(kind, ITSourceKindAudioCD);
    EXPECT_EQ(name, "Ríp Tëst");

    const auto tracks = discTracks(disc);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(nameOf(tracks[0]), "First Light");
    EXPECT_EQ(nameOf(tracks[1]), "Track 02");
    // stub ends holding the last track's .cda location. After the eject, the test checks that the
    // folder holding it is gone.
    std::string stub;
    for (const auto& t : tracks) {
        ITTrackKind trackKind = ITTrackKindUnknown;
        t->get_Kind(trackKind);
        EXPECT_EQ(trackKind, ITTrackKindCD);
        stub = locationOf(t);
        EXPECT_EQ(std::filesystem::path(stub).extension(), ".cda");
        EXPECT_GT(std::filesystem::file_size(stub), 0u);
    }
    // One disc at a time.
    std::shared_ptr<IITSource> second;
    // The same image cannot be inserted again while a disc is in.
    EXPECT_EQ(control()->InsertDisc(cue_, second, reason), E_FAIL);

    const auto wav = convertTrack(app_, tracks[1], "WAV Encoder");
    ASSERT_TRUE(wav);
    const std::string ripped = readText(locationOf(wav));
    // The rip must be a 44-byte header, the size of a plain PCM WAV header, followed by exactly
    // the second track's audio bytes. Any dropped or padded sample changes the size or the bytes.
    ASSERT_EQ(ripped.size(), 44 + audio_[1].size());
    EXPECT_TRUE(ripped.substr(44) == audio_[1]);
    TrackInfo info;
    ASSERT_EQ(control()->GetTrackInfo(wav, info), S_OK);
    EXPECT_EQ(info.kind, ITTrackKindFile);
    EXPECT_EQ(info.album, "Ríp Tëst");
    EXPECT_EQ(info.artist, "The Band");
    EXPECT_EQ(info.trackNumber, 2);
    EXPECT_EQ(info.sampleRate, 44100);

    const auto aac = convertTrack(app_, tracks[0], "AAC Encoder");
    ASSERT_TRUE(aac);
    EXPECT_EQ(codectest::probe(locationOf(aac)).at("codec_name"), "aac");

    // Detaching ejects the disc and must remove the folder that held the .cda stubs.
    ASSERT_EQ(control()->DetachSource(disc), S_OK);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(stub).parent_path()));
    // The rips stay in the library.
    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    // Exactly two tracks remain, the WAV and the AAC rip. The disc's own tracks leave with the
    // disc.
    EXPECT_EQ(items(all).size(), 2u);
}

TEST_F(HostDiscTest, DiscsThatCannotBeReadAddNothing) {
    makeImage();
    // Deleting the data file makes the CUE that was written unreadable. The loop then also tries a
    // CUE that never existed and the deleted file itself.
    std::filesystem::remove(root_ + "disc.bin");
    up();
    for (const std::string& source : {cue_, root_ + "absent.cue", root_ + "disc.bin"}) {
        SCOPED_TRACE(source);
        std::shared_ptr<IITSource> disc;
        std::string reason;
        EXPECT_EQ(control()->InsertDisc(source, disc, reason), E_FAIL);
        EXPECT_FALSE(reason.empty());
    }
    std::shared_ptr<IITSourceCollection> sources;
    int32_t count = 0;
    ASSERT_EQ(app_->get_Sources(sources), S_OK);
    sources->get_Count(count);
    // Each refused insert added no source, so the host still has only the one it started with.
    EXPECT_EQ(count, 1);
}

}  // namespace
