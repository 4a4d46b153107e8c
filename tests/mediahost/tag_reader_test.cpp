// Reading a library's details from files tagged by mutagen and ffmpeg: ID3v2.3,
// ID3v2.4, ID3v1, MP4 and FLAC, non-ASCII texts and artwork; and files that are
// not tagged audio.

#include "mediahost/tag_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mediahost/codec_tools.h"

using namespace codectest;

namespace {

// Python script run with the arguments kind, path, jpg and png. It reads both images and writes
// the same text table T in the tag format that kind selects, then prints "tagged", which tagged()
// checks. For ID3, the three sort frames are added after the optional conversion to 2.3, with
// encoding 1. Only the ID3 branch writes a POPM rating, and only MP4 writes tvsh and sosn. WAV
// gets just a title, a grouping and one PNG. FLAC gets a subset of fields plus two pictures, JPEG
// first.
const char* kTagger = R"PY(
import sys
kind, path, jpg, png = sys.argv[1:5]
with open(jpg, 'rb') as f:
    jpg = f.read()
with open(png, 'rb') as f:
    png = f.read()
T = dict(name='Ünïcödé 日本語 — ♫', artist='Sigur Rós', album='Ágætis byrjun',
         albumartist='Various Ärtists', composer='Jón Þór Birgisson', genre='Post-Rock',
         grouping='Grouping ü', comment='A comment — with a dash', lyrics='Line one\nLine two ♪',
         sortname='Title sort', sortartist='Artist sort', sortalbum='Album sort',
         sortalbumartist='Album artist sort', sortcomposer='Composer sort',
         description='Déscription', category='Category ✓')
if kind in ('id3v23', 'id3v24'):
    from mutagen import id3
    t = id3.ID3()
    for frame, key in [('TIT2', 'name'), ('TPE1', 'artist'), ('TALB', 'album'),
                       ('TPE2', 'albumartist'), ('TCOM', 'composer'), ('TCON', 'genre'),
                       ('TIT1', 'grouping'), ('TSO2', 'sortalbumartist'),
                       ('TSOC', 'sortcomposer'), ('TDES', 'description'), ('TCAT', 'category')]:
        t.add(getattr(id3, frame)(encoding=3, text=T[key]))
    t.add(id3.TDRC(encoding=3, text='1999'))
    t.add(id3.TRCK(encoding=3, text='3/12'))
    t.add(id3.TPOS(encoding=3, text='1/2'))
    t.add(id3.TBPM(encoding=3, text='128'))
    t.add(id3.TCMP(encoding=3, text='1'))
    t.add(id3.COMM(encoding=3, lang='eng', desc='', text=T['comment']))
    t.add(id3.USLT(encoding=3, lang='eng', desc='', text=T['lyrics']))
    t.add(id3.POPM(email='someone@example.org', rating=196, count=3))
    t.add(id3.APIC(encoding=3, mime='image/jpeg', type=3, desc='front', data=jpg))
    t.add(id3.APIC(encoding=3, mime='image/png', type=4, desc='back', data=png))
    version = 4
    if kind == 'id3v23':
        t.update_to_v23()
        version = 3
    # Players write the sort frames into 2.3 tags as well.
    t.add(id3.TSOT(encoding=1, text=T['sortname']))
    t.add(id3.TSOP(encoding=1, text=T['sortartist']))
    t.add(id3.TSOA(encoding=1, text=T['sortalbum']))
    t.save(path, v2_version=version)
elif kind == 'mp4':
    from mutagen.mp4 import MP4, MP4Cover
    f = MP4(path)
    if f.tags is None:
        f.add_tags()
    for key, name in [('\xa9nam', 'name'), ('\xa9ART', 'artist'), ('\xa9alb', 'album'),
                      ('aART', 'albumartist'), ('\xa9wrt', 'composer'), ('\xa9gen', 'genre'),
                      ('\xa9grp', 'grouping'), ('\xa9cmt', 'comment'), ('\xa9lyr', 'lyrics'),
                      ('sonm', 'sortname'), ('soar', 'sortartist'), ('soal', 'sortalbum'),
                      ('soaa', 'sortalbumartist'), ('soco', 'sortcomposer'),
                      ('desc', 'description'), ('catg', 'category')]:
        f.tags[key] = [T[name]]
    f.tags['\xa9day'] = ['1999']
    f.tags['trkn'] = [(3, 12)]
    f.tags['disk'] = [(1, 2)]
    f.tags['tmpo'] = [128]
    f.tags['cpil'] = True
    f.tags['tvsh'] = ['The Show ✓']
    f.tags['sosn'] = ['Show sort']
    f.tags['covr'] = [MP4Cover(jpg, imageformat=MP4Cover.FORMAT_JPEG),
                      MP4Cover(png, imageformat=MP4Cover.FORMAT_PNG)]
    f.save()
elif kind == 'wav':
    from mutagen.wave import WAVE
    from mutagen import id3
    f = WAVE(path)
    f.add_tags()
    f.tags.add(id3.TIT2(encoding=3, text=T['name']))
    f.tags.add(id3.TIT1(encoding=3, text=T['grouping']))
    f.tags.add(id3.APIC(encoding=3, mime='image/png', type=3, desc='', data=png))
    f.save()
elif kind == 'flac':
    from mutagen.flac import FLAC, Picture
    f = FLAC(path)
    f['TITLE'] = T['name']
    f['ARTIST'] = T['artist']
    f['ALBUM'] = T['album']
    f['TRACKNUMBER'] = '3'
    f['TRACKTOTAL'] = '12'
    f['COMPILATION'] = '1'
    for data, mime in [(jpg, 'image/jpeg'), (png, 'image/png')]:
        p = Picture()
        p.type, p.mime, p.data = 3, mime, data
        f.add_picture(p)
    f.save()
print('tagged')
)PY";

// Copies the bytes through the range constructor, so zero bytes inside image data are kept and the
// result can be compared with TagArtwork::data using EXPECT_EQ.
std::string text(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Each test gets its own ScratchDir. SetUp creates the two artwork files that every tagged() call
// passes to the script, so gtest's SetUp-before-body order matters here.
class TagReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        jpg_ = dir_.file("art.jpg");
        png_ = dir_.file("art.png");
        // ffmpeg picks the image encoder from the file extension, so art.jpg holds JPEG bytes and
        // art.png holds PNG bytes, which the format expectations rely on.
        ffmpegMake("-f lavfi -i color=c=red:s=8x8", "-frames:v 1", jpg_);
        ffmpegMake("-f lavfi -i color=c=blue:s=8x8", "-frames:v 1", png_);
    }
    // Builds a 0.3 second tone named kind.extension with the given encoder arguments, then tags
    // it. The path is returned even when the script fails; the EXPECT only records the failure
    // under kind.
    std::string tagged(const std::string& kind, const std::string& make,
                       const std::string& extension) {
        const std::string path = dir_.file(kind + "." + extension);
        ffmpegMake(toneSource(0.3), make, path);
        const ToolRun r = python(kTagger, {kind, path, jpg_, png_});
        EXPECT_EQ(r.out, "tagged\n") << kind;
        return path;
    }

    ScratchDir dir_;
    std::string jpg_, png_;
};

// The same table is written into three containers. The ffmpeg arguments in cases stop ffmpeg from
// adding its own ID3v2 tag or copying source metadata, so only the script's tags are present. Only
// the show fields and the rating differ by container.
TEST_F(TagReaderTest, ReadsEveryDetailFromId3v23Id3v24AndMp4) {
    struct Case {
        const char* kind;
        const char* make;
        const char* extension;
    } cases[] = {{"id3v23", "-c:a libmp3lame -id3v2_version 0", "mp3"},
                 {"id3v24", "-c:a libmp3lame -id3v2_version 0", "mp3"},
                 {"mp4", "-c:a aac -map_metadata -1", "m4a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = tagged(c.kind, c.make, c.extension);
        TagDetails d;
        std::string why;
        // ASSERT ends this case at the first failed read; why carries the reader's reason into the
        // failure message.
        ASSERT_TRUE(readTagDetails(path, d, why)) << why;
        EXPECT_EQ(d.name, "Ünïcödé 日本語 — ♫");
        EXPECT_EQ(d.artist, "Sigur Rós");
        EXPECT_EQ(d.album, "Ágætis byrjun");
        EXPECT_EQ(d.albumArtist, "Various Ärtists");
        EXPECT_EQ(d.composer, "Jón Þór Birgisson");
        EXPECT_EQ(d.genre, "Post-Rock");
        EXPECT_EQ(d.grouping, "Grouping ü");
        EXPECT_EQ(d.comment, "A comment — with a dash");
        EXPECT_EQ(d.lyrics, "Line one\nLine two ♪");
        EXPECT_EQ(d.year, 1999);
        EXPECT_EQ(d.trackNumber, 3);
        EXPECT_EQ(d.trackCount, 12);
        EXPECT_EQ(d.discNumber, 1);
        EXPECT_EQ(d.discCount, 2);
        EXPECT_EQ(d.bpm, 128);
        EXPECT_TRUE(d.compilation);
        EXPECT_EQ(d.sortName, "Title sort");
        EXPECT_EQ(d.sortArtist, "Artist sort");
        EXPECT_EQ(d.sortAlbum, "Album sort");
        EXPECT_EQ(d.sortAlbumArtist, "Album artist sort");
        EXPECT_EQ(d.sortComposer, "Composer sort");
        EXPECT_EQ(d.description, "Déscription");
        EXPECT_EQ(d.category, "Category ✓");
        if (std::string(c.kind) == "mp4") {
            EXPECT_EQ(d.show, "The Show ✓");
            EXPECT_EQ(d.sortShow, "Show sort");
            EXPECT_EQ(d.rating, -1);  // not stored in MP4 files
        } else {
            EXPECT_EQ(d.rating, 80);  // POPM 196
        }
        // Both images, byte for byte (ID3 writers may reorder the frames).
        ASSERT_EQ(d.artwork.size(), 2u);
        // Sorting makes the check independent of frame order. The expectations below assume
        // ARTWORK_JPEG orders before ARTWORK_PNG.
        std::sort(d.artwork.begin(), d.artwork.end(),
                  [](const TagArtwork& a, const TagArtwork& b) { return a.format < b.format; });
        EXPECT_EQ(d.artwork[0].format, ARTWORK_JPEG);
        EXPECT_EQ(d.artwork[0].data, text(readBytes(jpg_)));
        EXPECT_EQ(d.artwork[1].format, ARTWORK_PNG);
        EXPECT_EQ(d.artwork[1].data, text(readBytes(png_)));
    }
}

// All four reads share d and why. The bare WAV expecting an empty name and no artwork, right after
// the tagged WAV filled both, requires each read to replace earlier values rather than merge into
// them.
TEST_F(TagReaderTest, ReadsFlacWavId3v1AndUntaggedFiles) {
    TagDetails d;
    std::string why;
    const std::string flac = tagged("flac", "-c:a flac", "flac");
    ASSERT_TRUE(readTagDetails(flac, d, why)) << why;
    EXPECT_EQ(d.name, "Ünïcödé 日本語 — ♫");
    EXPECT_EQ(d.artist, "Sigur Rós");
    EXPECT_EQ(d.trackNumber, 3);
    EXPECT_EQ(d.trackCount, 12);
    EXPECT_TRUE(d.compilation);
    // No sort here: FLAC pictures are expected in the order the script added them, JPEG then PNG.
    ASSERT_EQ(d.artwork.size(), 2u);
    EXPECT_EQ(d.artwork[0].format, ARTWORK_JPEG);
    EXPECT_EQ(d.artwork[1].data, text(readBytes(png_)));

    // An ID3v1.1 trailer only: fixed fields of 30 characters, track in the
    // comment's last byte, genre 17 (Rock).
    const std::string v1 = dir_.file("v1.mp3");
    ffmpegMake(toneSource(0.3), "-c:a libmp3lame -id3v2_version 0", v1);
    // Pads value with zero bytes up to size; value must be no longer than size.
    auto field = [](const std::string& value, size_t size) {
        return value + std::string(size - value.size(), '\0');
    };
    std::string song = text(readBytes(v1));
    // 3 + 30 + 30 + 30 + 4 + 28 + 3 = 128 bytes, appended after the audio. The zero byte, track 7
    // and genre 17 fill the last three bytes.
    song += "TAG" + field("Old", 30) + field("Someone", 30) + field("Record", 30) + "1987" +
            field("", 28) + std::string("\0\x07\x11", 3);
    writeBytes(v1, song);
    ASSERT_TRUE(readTagDetails(v1, d, why)) << why;
    EXPECT_EQ(d.name, "Old");
    EXPECT_EQ(d.artist, "Someone");
    EXPECT_EQ(d.album, "Record");
    EXPECT_EQ(d.year, 1987);
    EXPECT_EQ(d.trackNumber, 7);
    EXPECT_EQ(d.genre, "Rock");

    // This WAV carries an ID3 chunk holding only a title, a grouping and one PNG.
    const std::string wav = tagged("wav", "-c:a pcm_s16le", "wav");
    ASSERT_TRUE(readTagDetails(wav, d, why)) << why;
    EXPECT_EQ(d.name, "Ünïcödé 日本語 — ♫");
    EXPECT_EQ(d.grouping, "Grouping ü");
    ASSERT_EQ(d.artwork.size(), 1u);
    EXPECT_EQ(d.artwork[0].format, ARTWORK_PNG);

    const std::string bare = dir_.file("bare.wav");
    // Drops source metadata and asks for bitexact output, so the file has no details for the
    // reader to report.
    ffmpegMake(toneSource(0.3), "-c:a pcm_s16le -map_metadata -1 -fflags +bitexact", bare);
    ASSERT_TRUE(readTagDetails(bare, d, why)) << why;
    EXPECT_EQ(d.name, "");
    EXPECT_TRUE(d.artwork.empty());
}

// Only the empty file must fail. The others may fail or succeed, but a failure must still give a
// reason. None may yield artwork, and the name must not contain 'A', the payload of the absurd
// tag's frame.
TEST_F(TagReaderTest, FilesThatAreNotTaggedAudioFailOrGiveNothing) {
    // An ID3v2 header announcing a tag of 256 MB, and one whose frame claims
    // more than the tag holds.
    std::string absurd = std::string("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10) + "TIT2";
    absurd += std::string("\x7f\xff\xff\xff\x00\x00\x03", 7) + std::string(3000, 'A');
    std::string frameTooLong = std::string("ID3\x03\x00\x00\x00\x00\x01\x00", 10) + "TIT2";
    frameTooLong += std::string("\x00\x10\x00\x00\x00\x00\x03", 7) + std::string(200, 'B');
    // The cut case keeps only the first 600 bytes of a real tagged MP3.
    const std::vector<uint8_t> mp3 = readBytes(tagged("id3v24", "-c:a libmp3lame", "mp3"));
    struct Case {
        const char* name;
        std::string content;
        bool mustFail;
    } cases[] = {
        {"empty.mp3", "", true},
        {"text.mp3", "just some words, not a song\n", false},
        {"absurd.mp3", absurd, false},
        {"frame.mp3", frameTooLong, false},
        {"cut.mp3", std::string(mp3.begin(), mp3.begin() + 600), false},
        {"image.m4a", text(readBytes(png_)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        writeBytes(path, c.content);
        TagDetails d;
        std::string why;
        const bool ok = readTagDetails(path, d, why);
        if (c.mustFail || !ok) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(why.empty());
        }
        EXPECT_TRUE(d.artwork.empty());
        EXPECT_EQ(d.name.find('A'), std::string::npos);
    }
    TagDetails d;
    std::string why;
    // A missing file fails, and its reason must include the path.
    EXPECT_FALSE(readTagDetails(dir_.file("missing.mp3"), d, why));
    EXPECT_NE(why.find("missing.mp3"), std::string::npos);
}

// The format comes from leading bytes: the JPEG start marker, the PNG signature or "BM". GIF is
// not one of the known formats, and short or empty input gives ARTWORK_UNKNOWN.
TEST(ArtworkFormat, ComesFromTheImageBytes) {
    EXPECT_EQ(artworkFormatOf(std::string("\xff\xd8\xff\xe0", 4) + "JFIF"), ARTWORK_JPEG);
    EXPECT_EQ(artworkFormatOf(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), ARTWORK_PNG);
    EXPECT_EQ(artworkFormatOf("BM" + std::string(60, '\0')), ARTWORK_BMP);
    EXPECT_EQ(artworkFormatOf("GIF89a......"), ARTWORK_UNKNOWN);
    EXPECT_EQ(artworkFormatOf("not an image"), ARTWORK_UNKNOWN);
    EXPECT_EQ(artworkFormatOf(""), ARTWORK_UNKNOWN);
}

}  // namespace
