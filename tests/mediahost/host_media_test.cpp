// The host with its real codec: importing tagged songs with their pictures,
// conversions that keep a song's details, protected songs, bad files, the
// encoders' bit rates from the preferences file and iPods.

#include <gtest/gtest.h>

#include "mediahost/codec_tools.h"
#include "mediahost/host_fixture.h"
#include "mediahost/prefs_fixture.h"

using namespace mhtest;
using codectest::ffmpegMake;
using codectest::python;
using codectest::toneSource;

namespace {

// A Python script that takes the song path and the JPEG path. It adds a tag block if the file has
// none, writes every field expectTaggedDetails checks plus the JPEG as cover, saves the file, and
// prints "tagged".
const char* kTagger = R"PY(
import sys
from mutagen.mp4 import MP4, MP4Cover
path, jpg = sys.argv[1:3]
with open(jpg, 'rb') as f:
    jpg = f.read()
f = MP4(path)
if f.tags is None:
    f.add_tags()
f.tags['\xa9nam'] = ['Ünïcödé 日本語 — ♫']
f.tags['\xa9ART'] = ['Sigur Rós']
f.tags['\xa9alb'] = ['Ágætis byrjun']
f.tags['aART'] = ['Various Ärtists']
f.tags['\xa9wrt'] = ['Jón Þór Birgisson']
f.tags['\xa9gen'] = ['Post-Rock']
f.tags['\xa9grp'] = ['Grouping ü']
f.tags['\xa9cmt'] = ['A comment']
f.tags['\xa9lyr'] = ['Line one\nLine two ♪']
f.tags['\xa9day'] = ['1999']
f.tags['trkn'] = [(3, 12)]
f.tags['disk'] = [(1, 2)]
f.tags['tmpo'] = [128]
f.tags['cpil'] = True
f.tags['sonm'] = ['Title sort']
f.tags['tvsh'] = ['The Show']
f.tags['desc'] = ['Déscription']
f.tags['catg'] = ['Category ✓']
f.tags['covr'] = [MP4Cover(jpg, imageformat=MP4Cover.FORMAT_JPEG)]
f.save()
print('tagged')
)PY";

class HostMediaTest : public HostTest {
  protected:
    // An AAC song tagged by mutagen with a JPEG cover.
    std::string taggedSong(const std::string& name = "tagged.m4a") {
        // Makes a one-frame 8x8 JPEG and a half-second AAC tone with all metadata stripped, so
        // only the script's tags end up in the file. The file is built as made.m4a and then
        // renamed, which lets callers choose the final extension, such as .m4p.
        const std::string path = root_ + name;
        jpg_ = root_ + "cover.jpg";
        ffmpegMake("-f lavfi -i color=c=red:s=8x8", "-frames:v 1", jpg_);
        const std::string made = root_ + "made.m4a";  // ffmpeg goes by the extension
        ffmpegMake(toneSource(0.5), "-c:a aac -b:a 128k -map_metadata -1", made);
        EXPECT_EQ(python(kTagger, {made, jpg_}).out, "tagged\n");
        std::filesystem::rename(made, path);
        return path;
    }

    std::shared_ptr<IITTrack> import(const std::string& path) {
        std::shared_ptr<IITTrack> track;
        std::string reason;
        EXPECT_EQ(control()->ImportFile(path, track, reason), S_OK) << reason;
        return track;
    }

    TrackInfo infoOf(const std::shared_ptr<IITTrack>& track) {
        TrackInfo info;
        EXPECT_EQ(control()->GetTrackInfo(track, info), S_OK);
        return info;
    }

    // index counts from 1. count is filled only when a pointer is given. The result of get_Item is
    // not checked, so art stays null for an index past the end.
    std::shared_ptr<IITArtwork> artwork(const std::shared_ptr<IITTrack>& track, int index,
                                        int32_t* count = nullptr) {
        std::shared_ptr<IITArtworkCollection> all;
        std::shared_ptr<IITArtwork> art;
        EXPECT_EQ(track->get_Artwork(all), S_OK);
        if (count != nullptr)
            all->get_Count(*count);
        all->get_Item(index, art);
        return art;
    }

    std::string jpg_;
};

// Checks every field the tagging script writes, apart from the cover.
void expectTaggedDetails(const TrackInfo& info) {
    EXPECT_EQ(info.name, "Ünïcödé 日本語 — ♫");
    EXPECT_EQ(info.artist, "Sigur Rós");
    EXPECT_EQ(info.album, "Ágætis byrjun");
    EXPECT_EQ(info.albumArtist, "Various Ärtists");
    EXPECT_EQ(info.composer, "Jón Þór Birgisson");
    EXPECT_EQ(info.genre, "Post-Rock");
    EXPECT_EQ(info.grouping, "Grouping ü");
    EXPECT_EQ(info.comment, "A comment");
    EXPECT_EQ(info.lyrics, "Line one\nLine two ♪");
    EXPECT_EQ(info.year, 1999);
    EXPECT_EQ(info.trackNumber, 3);
    EXPECT_EQ(info.trackCount, 12);
    EXPECT_EQ(info.discNumber, 1);
    EXPECT_EQ(info.discCount, 2);
    EXPECT_EQ(info.bpm, 128);
    EXPECT_TRUE(info.compilation);
    EXPECT_EQ(info.sortName, "Title sort");
    EXPECT_EQ(info.show, "The Show");
    EXPECT_EQ(info.description, "Déscription");
    EXPECT_EQ(info.category, "Category ✓");
}

TEST_F(HostMediaTest, ImportKeepsEveryDetailAndThePictureAcrossRestarts) {
    up();
    const std::string path = taggedSong();
    // The IDs are taken before the restart and looked up after it. So they must name the same
    // track once the library is reloaded.
    Ids ids = idsOf(import(path));
    restart();
    std::shared_ptr<IITTrack> track;
    ASSERT_EQ(byIds(ids)->QueryInterface(track), S_OK);
    const TrackInfo info = infoOf(track);
    expectTaggedDetails(info);
    // The tone lasts 0.5 s, so the duration must be within 60 ms of 500.
    EXPECT_NEAR(info.durationMs, 500, 60);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_GT(info.bitRate, 0);
    EXPECT_EQ(info.size, static_cast<int64_t>(std::filesystem::file_size(path)));

    int32_t count = 0;
    const auto art = artwork(track, 1, &count);
    ASSERT_EQ(count, 1);
    ITArtworkFormat format = ITArtworkFormatUnknown;
    ASSERT_EQ(art->get_Format(format), S_OK);
    EXPECT_EQ(format, ITArtworkFormatJPEG);
    ASSERT_EQ(art->SaveArtworkToFile(root_ + "saved.jpg"), S_OK);
    // The saved picture must match the original JPEG byte for byte.
    EXPECT_EQ(readText(root_ + "saved.jpg"), readText(jpg_));
}

TEST_F(HostMediaTest, AddedPicturesStayOutOfTheSongFile) {
    up();
    const std::string path = taggedSong();
    const auto track = import(path);
    const std::string before = readText(path);
    const std::string png = root_ + "back.png";
    ffmpegMake("-f lavfi -i color=c=blue:s=8x8", "-frames:v 1", png);
    // A text file with a .png name, used to check that the content is looked at and not only the
    // extension.
    writeText(root_ + "fake.png", "not a picture");

    std::shared_ptr<IITArtwork> added;
    ASSERT_EQ(track->AddArtworkFromFile(png, added), S_OK);
    ITArtworkFormat format = ITArtworkFormatUnknown;
    ASSERT_EQ(added->get_Format(format), S_OK);
    EXPECT_EQ(format, ITArtworkFormatPNG);
    // The fake picture and the missing file are both refused, so the count below is 2: the
    // original cover plus the PNG.
    EXPECT_NE(track->AddArtworkFromFile(root_ + "fake.png", added), S_OK);
    EXPECT_NE(track->AddArtworkFromFile(root_ + "absent.png", added), S_OK);
    int32_t count = 0;
    artwork(track, 2, &count);
    EXPECT_EQ(count, 2);
    // The song file must be byte-for-byte as it was before the pictures were added.
    EXPECT_EQ(readText(path), before);
}

TEST_F(HostMediaTest, AConvertedVersionKeepsTheSongsDetailsAndPictures) {
    up();
    const auto source = import(taggedSong());
    // Each encoder must make a new file in a new place that carries every detail and the one
    // cover.
    for (const char* encoderName : {"WAV Encoder", "MP3 Encoder"}) {
        SCOPED_TRACE(encoderName);
        const auto made = convertTrack(app_, source, encoderName);
        ASSERT_TRUE(made);
        const TrackInfo info = infoOf(made);
        expectTaggedDetails(info);
        EXPECT_EQ(info.kind, ITTrackKindFile);
        EXPECT_NE(info.location, infoOf(source).location);
        EXPECT_TRUE(std::filesystem::exists(info.location));
        int32_t count = 0;
        artwork(made, 1, &count);
        EXPECT_EQ(count, 1);
    }
}

TEST_F(HostMediaTest, BadFilesAreRefusedAndLeaveNothingBehind) {
    up();
    ffmpegMake(toneSource(1.0), "-c:a libmp3lame -b:a 128k", root_ + "good.mp3");
    const std::string good = readText(root_ + "good.mp3");
    // The first 200 bytes of a valid one-second MP3.
    writeText(root_ + "truncated.mp3", good.substr(0, 200));
    writeText(root_ + "empty.mp3", "");
    writeText(root_ + "notes.mp3", "these are words, not sound\n");
    // An ID3v2 header that claims a tag of about 256 MB in front of nothing.
    writeText(root_ + "absurd.mp3",
              std::string("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10) + std::string(64, '\xff'));
    for (const char* name : {"truncated.mp3", "empty.mp3", "notes.mp3", "absurd.mp3"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<IITTrack> track;
        std::string reason;
        EXPECT_EQ(control()->ImportFile(root_ + name, track, reason), E_FAIL);
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(track);
    }
    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    // Four refusals leave the library empty.
    EXPECT_TRUE(items(all).empty());
}

TEST_F(HostMediaTest, ProtectedSongsAreImportedButNeverConverted) {
    up();
    // The content is an ordinary tagged AAC file. Only the .m4p name differs from the other tests.
    const std::string path = taggedSong("bought.m4p");
    const auto track = import(path);
    ASSERT_TRUE(track);
    EXPECT_EQ(infoOf(track).artist, "Sigur Rós");
    // No track is made, and the last conversion error names protection as the reason.
    EXPECT_FALSE(convertTrack(app_, track, "WAV Encoder"));
    std::string reason;
    ASSERT_EQ(control()->get_LastConversionError(reason), S_OK);
    EXPECT_NE(reason.find("protected"), std::string::npos) << reason;
}

TEST_F(HostMediaTest, EncodersTakeTheirBitRatesFromThePreferencesFile) {
    // 44100 frames at 44100 Hz is one second of sound.
    writeWav(root_ + "in.wav", 44100);
    struct Case {
        const char* what;
        std::string prefs;  // empty: the fresh file of an installation
        int aac, mp3;
    } cases[] = {
        {"fresh preferences", "", 256, 160},
        {"256 kbps records", prefstest::prefsFile(256), 256, 256},
        {"320 kbps records", prefstest::prefsFile(320), 320, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host is quit before the preferences are written, so the next up() reads the new
        // file. On the first pass no host is up yet and quit() does nothing.
        quit();
        // The fresh case comes first, so it uses the file left by the installation.
        if (!c.prefs.empty())
            writeText(options_.prefsFolder + "iTunesPrefs.xml", c.prefs);
        up();
        std::shared_ptr<IITTrack> wav;
        std::string reason;
        const HRESULT imported = control()->ImportFile(root_ + "in.wav", wav, reason);
        // S_FALSE is accepted too, because later passes import the same file into the same library
        // again.
        ASSERT_TRUE(imported == S_OK || imported == S_FALSE) << reason;
        for (auto [encoderName, kbps] :
             {std::pair<const char*, int>{"AAC Encoder", c.aac}, {"MP3 Encoder", c.mp3}}) {
            const auto made = convertTrack(app_, wav, encoderName);
            ASSERT_TRUE(made) << encoderName;
            const auto probe = codectest::probe(locationOf(made));
            // ffprobe reports bits per second, so dividing by 1000 gives kbps. The tolerance is
            // 2%; for 256 kbps that is ±5.12.
            EXPECT_NEAR(std::atof(probe.at("bit_rate").c_str()) / 1000.0, kbps, kbps * 0.02)
                << encoderName;
        }
    }
}

TEST_F(HostMediaTest, AnIpodShowsTheSongsUnderItsFolder) {
    up();
    const std::string folder = root_ + "My iPod/";
    // One song sits in a subfolder of Music, one sits directly in Music, and a text file sits at
    // the top. This checks that songs are found at both depths and that non-songs are skipped.
    std::filesystem::create_directories(folder + "Music/F00");
    writeWav(folder + "Music/F00/one.wav", 4410);
    writeWav(folder + "Music/two.wav", 4410);
    writeText(folder + "iPod_Control.txt", "not a song");

    std::shared_ptr<IITSource> device;
    std::string reason;
    ASSERT_EQ(control()->AttachDevice(folder, "", device, reason), S_OK) << reason;
    ITSourceKind kind = ITSourceKindUnknown;
    std::string name;
    device->get_Kind(kind);
    device->get_Name(name);
    EXPECT_EQ(kind, ITSourceKindIPod);
    EXPECT_EQ(name, "My iPod");
    std::shared_ptr<IITPlaylistCollection> playlists;
    std::shared_ptr<IITPlaylist> playlist;
    ASSERT_EQ(device->get_Playlists(playlists), S_OK);
    ASSERT_EQ(playlists->get_Item(1, playlist), S_OK);
    std::shared_ptr<IITTrackCollection> tracks;
    ASSERT_EQ(playlist->get_Tracks(tracks), S_OK);
    // Names come from the file names without extensions, one before two. The text file is not
    // listed.
    EXPECT_EQ(names(tracks), (std::vector<std::string>{"one", "two"}));
    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    EXPECT_TRUE(items(all).empty());  // the library itself is untouched

    // A folder that does not exist is refused with a reason.
    EXPECT_EQ(control()->AttachDevice(root_ + "nowhere", "", device, reason), E_FAIL);
    EXPECT_FALSE(reason.empty());
}

}  // namespace
