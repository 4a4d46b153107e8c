// Audio CDs in the host: a CUE/BIN image the test writes is inserted as a
// source of its own, its tracks ripped through the conversion interface,
// and ejected; and the same through `izel library cd`.

#include <gtest/gtest.h>

#include "mediahost/codec_tools.h"
#include "mediahost/host_fixture.h"
#include "mediahost/library_cli.h"

using namespace mhtest;

namespace {

constexpr int kSector = 2352;

class HostDiscTest : public HostTest {
  protected:
    // Two tracks of distinct ramps; the first named in the cue sheet.
    void makeImage() {
        cue_ = root_ + "disc.cue";
        for (int t = 0; t < 2; ++t) {
            std::string bytes(static_cast<size_t>((t == 0 ? 90 : 60) * kSector), '\0');
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * (t == 0 ? 7 : 13)) >> 3);
            audio_.push_back(bytes);
        }
        writeText(root_ + "disc.bin", audio_[0] + audio_[1]);
        writeText(cue_,
                  "TITLE \"Ríp Tëst\"\nPERFORMER \"The Band\"\nFILE \"disc.bin\" BINARY\n"
                  "  TRACK 01 AUDIO\n    TITLE \"First Light\"\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 00:01:15\n");
    }

    std::string cue_;
    std::vector<std::string> audio_;
};

std::vector<std::shared_ptr<IITTrack>> discTracks(const std::shared_ptr<IITSource>& disc) {
    std::shared_ptr<IITPlaylistCollection> playlists;
    std::shared_ptr<IITPlaylist> playlist;
    std::shared_ptr<IITTrackCollection> tracks;
    EXPECT_EQ(disc->get_Playlists(playlists), S_OK);
    EXPECT_EQ(playlists->get_Item(1, playlist), S_OK);
    ITPlaylistKind kind = ITPlaylistKindUnknown;
    playlist->get_Kind(kind);
    EXPECT_EQ(kind, ITPlaylistKindCD);
    EXPECT_EQ(playlist->get_Tracks(tracks), S_OK);
    return items(tracks);
}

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
    EXPECT_EQ(control()->InsertDisc(cue_, second, reason), E_FAIL);

    const auto wav = convertTrack(app_, tracks[1], "WAV Encoder");
    ASSERT_TRUE(wav);
    const std::string ripped = readText(locationOf(wav));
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

    ASSERT_EQ(control()->DetachSource(disc), S_OK);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(stub).parent_path()));
    // The rips stay in the library.
    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    EXPECT_EQ(items(all).size(), 2u);
}

TEST_F(HostDiscTest, DiscsThatCannotBeReadAddNothing) {
    makeImage();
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
    EXPECT_EQ(count, 1);
}

TEST_F(HostDiscTest, TheCommandLineInsertsListsAndEjects) {
    makeImage();
    const auto run = [](const std::vector<std::string>& args, std::string* out = nullptr) {
        std::FILE* o = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int code = libraryCommand(args, o, e);
        if (out != nullptr) {
            std::rewind(o);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, o)) > 0)
                out->append(buf, n);
        }
        std::fclose(o);
        std::fclose(e);
        return code;
    };
    EXPECT_EQ(run({"cd", "list"}), 1);  // nothing inserted
    ASSERT_EQ(run({"cd", "insert", cue_}), 0);
    std::string listed;
    ASSERT_EQ(run({"cd", "list"}, &listed), 0);
    EXPECT_NE(listed.find("Ríp Tëst (source "), std::string::npos) << listed;
    EXPECT_NE(listed.find(", kind 3)"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\tcd\tFirst Light\tThe Band\tRíp Tëst\t"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Track 02.cda"), std::string::npos) << listed;
    EXPECT_EQ(run({"cd", "eject"}), 0);
    EXPECT_EQ(run({"cd", "list"}), 1);
    EXPECT_EQ(run({"cd", "insert", root_ + "absent.cue"}), 1);
    EXPECT_EQ(run({"cd", "spin"}), 2);
}

}  // namespace
