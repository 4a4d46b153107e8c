// A track's details written into its file: MP3 and M4A copies made by the
// host's own encoders, signed, then written again; independent readers
// (ffprobe, mutagen) and the host's own import read every detail and the
// pictures back, the signature keeps every byte, the audio is untouched and
// frames or items of other programs stay. Tags the host does not rewrite are
// refused with a reason.

#include "mediahost/details_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "mediahost/codec_tools.h"
#include "mediahost/ffmpeg_codec.h"
#include "mediahost/id3_details.h"
#include "mediahost/tag_reader.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/signature.h"

using namespace codectest;
using namespace mediahost;

namespace {

// What mutagen reads back, one "key=value" a line, and the pictures' sizes.
const char* kReader = R"PY(
import sys
import mutagen
f = mutagen.File(sys.argv[1])
t = f.tags
out = []
def esc(s):
    return s.replace('\n', '|')
if sys.argv[1].endswith('.mp3'):
    def text(k):
        return str(t[k].text[0]) if k in t else ''
    for k in ['TIT2', 'TPE1', 'TALB', 'TPE2', 'TCOM', 'TCON', 'TIT1', 'TDRC', 'TRCK', 'TPOS',
              'TBPM', 'TCMP', 'TSOT', 'TSOP', 'TSOA', 'TSO2', 'TSOC']:
        out.append(k + '=' + text(k))
    out.append('COMM=' + ''.join(str(c.text[0]) for c in t.getall('COMM') if c.desc == ''))
    out.append('USLT=' + esc(''.join(str(c.text) for c in t.getall('USLT'))))
    out.append('POPM=' + ','.join(str(p.rating) for p in t.getall('POPM')))
    out.append('TXXX=' + ','.join(str(x.desc) + ':' + str(x.text[0]) for x in t.getall('TXXX')))
    out.append('version=2.%d' % t.version[1])
    pics = t.getall('APIC')
    out.append('pictures=' + ','.join('%d:%d' % (p.type, len(p.data)) for p in pics))
else:
    def text(k):
        return str(t[k][0]) if k in t else ''
    for k in ['\xa9nam', '\xa9ART', '\xa9alb', 'aART', '\xa9wrt', '\xa9gen', '\xa9grp',
              '\xa9cmt', '\xa9lyr', '\xa9day', 'sonm', 'soar', 'soal', 'soaa', 'soco']:
        out.append(k.replace('\xa9', '@') + '=' + esc(text(k)))
    out.append('trkn=%s' % (t['trkn'][0],))
    out.append('disk=%s' % (t['disk'][0],))
    out.append('tmpo=%s' % (t['tmpo'][0],))
    out.append('cpil=%s' % (t['cpil'],))
    out.append('freeform=' + ','.join(k + ':' + bytes(v[0]).decode() for k, v in t.items()
                                      if k.startswith('----')))
    out.append('pictures=' + ','.join('%d' % len(c) for c in t['covr']))
print('\n'.join(out))
)PY";

// Adds another program's items: a TXXX frame, or a freeform MP4 item.
const char* kForeignTagger = R"PY(
import sys
import mutagen
path = sys.argv[1]
if path.endswith('.mp3'):
    from mutagen import id3
    t = id3.ID3(path)
    t.add(id3.TXXX(encoding=1, desc='MusicBrainz Album Id', text='7c2b-44'))
    t.save(path, v2_version=t.version[1])
else:
    from mutagen.mp4 import MP4, MP4FreeForm
    f = MP4(path)
    f.tags['----:com.apple.iTunes:MusicBrainz Album Id'] = [MP4FreeForm(b'7c2b-44')]
    f.save()
print('tagged')
)PY";

// Copies the bytes unchanged into a string, so binary file content can be searched with find and
// compared as a whole.
std::string text(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Fills every detail the tests read back, with non-ASCII letters in several of them so text
// encodings are exercised; between calls only the name differs.
TrackInfo fullDetails(const std::string& name) {
    TrackInfo info;
    info.name = name;
    info.artist = "Sigur Rós";
    info.album = "Ágætis byrjun";
    info.albumArtist = "Various Ärtists";
    info.composer = "Jón Þór";
    info.genre = "Post-Rock";
    info.grouping = "Grouping ü";
    info.comment = "A comment — with a dash";
    info.lyrics = "Line one\nLine two ♪";
    info.year = 1999;
    info.trackNumber = 3;
    info.trackCount = 12;
    info.discNumber = 1;
    info.discCount = 2;
    info.bpm = 128;
    info.compilation = true;
    // For MP3 the test below expects mutagen to show POPM 196 for this rating, and the host's
    // import to give back 80.
    info.rating = 80;
    info.sortName = "Title sort";
    info.sortArtist = "Artist sort";
    info.sortAlbum = "Album sort";
    info.sortAlbumArtist = "Album artist sort";
    info.sortComposer = "Composer sort";
    return info;
}

// The signature as it stands in the file: the ID3 frames that name the
// domain or the UUID, or the MP4 uuid atom.
std::string signatureBytes(const std::string& path) {
    const std::string bytes = text(readBytes(path));
    const std::string uuid(reinterpret_cast<const char*>(kTagsSignatureUuid), 16);
    // In an M4A file the 16 uuid bytes follow the atom's 4-byte big-endian size and 4-byte type,
    // so the atom starts 8 bytes before them; with fewer than 8 bytes in front there is no header
    // and the result is empty.
    if (path.size() > 4 && path.substr(path.size() - 4) == ".m4a") {
        const size_t at = bytes.find(uuid);
        if (at == std::string::npos || at < 8)
            return {};
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at - 8);
        // For example, size bytes 00 00 00 30 give a 48-byte atom, returned whole from its header
        // on.
        const uint32_t size = (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        return bytes.substr(at - 8, size);
    }
    std::string frames;
    // This path expects the file to begin with an ID3v2 header, whose fourth byte is the major
    // version.
    const int version = bytes[3];
    size_t at = 10;
    // The frame walk stops at the tag's end offset, taken from the 10-byte header through
    // id3TagBytes, so audio bytes are never read as frames.
    const size_t end = 10 + static_cast<size_t>(id3TagBytes(bytes.substr(0, 10)) - 10);
    // Each frame has a 10-byte header (4-byte id, 4-byte size, 2 flag bytes); a zero byte where an
    // id should start is padding, and the walk stops there.
    while (at + 10 <= end && bytes[at] != 0) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
        // In v2.4 frame sizes are sync-safe, 7 bits per byte, while in v2.3 they are plain
        // big-endian; bytes 00 00 01 00 mean 128 in v2.4 and 256 in v2.3.
        const uint32_t size = version == 4
                                  ? (uint32_t{p[0]} << 21) | (p[1] << 14) | (p[2] << 7) | p[3]
                                  : (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        const std::string frame = bytes.substr(at, 10 + size);
        // The matching frames are joined in file order, so a comparison of two results checks both
        // their content and their order.
        if (frame.find(kTagsUuidDescription) != std::string::npos ||
            frame.find(uuid) != std::string::npos)
            frames += frame;
        at += 10 + size;
    }
    return frames;
}

// The signature check of the file's kind: signed, with marker flags 3.
void expectSigned(const std::string& path) {
    int has = 0, code = 0;
    unsigned char flags[4] = {};
    // The checker is chosen by extension; a return of 0 means the check ran, and `has` says
    // whether the signature was found.
    const bool mp4 = path.substr(path.size() - 4) == ".m4a";
    ASSERT_EQ(mp4 ? TagsMp4CheckZELTag(path, &has, &code, flags)
                  : TagsMp3CheckZELTag(path, &has, &code, flags),
              0);
    EXPECT_EQ(has, 1) << path;
    EXPECT_EQ(flags[0], 3);
}

void sign(const std::string& path) {
    // Signing writes a separate copy, and the rename then puts it in place of the original, so
    // later steps keep using the same path.
    const std::string signedCopy = path + ".signed";
    if (path.substr(path.size() - 4) == ".m4a") {
        int32_t code = 0;
        ASSERT_EQ(TagsMp4InsertZELTag(path, signedCopy, std::string(kTagsMarkerText), 1, &code), 0);
        // When insertion does not succeed, the MP4 layout problem is printed to show why.
        ASSERT_EQ(code, kMp4Inserted) << TagsMp4LayoutProblem(path);
    } else {
        Mp3InsertResult result;
        ASSERT_EQ(TagsMp3InsertZELTag(path, signedCopy, std::string(kTagsMarkerText), 1, &result),
                  0);
        // Result codes below 4 fail the test.
        ASSERT_GE(result.resultCode, 4);
    }
    std::filesystem::rename(signedCopy, path);
}

// The decoded audio's checksum.
std::string audioMd5(const std::string& path) {
    // The md5 muxer hashes the decoded audio only, so tag and signature changes leave this text
    // unchanged as long as the audio is untouched.
    return run("ffmpeg -nostdin -v error -i " + quote(path) + " -map 0:a -f md5 - 2>&1").out;
}

// Unlike probe, a repeated key keeps its last value; lines without '=' are skipped.
std::map<std::string, std::string> lines(const std::string& out) {
    std::map<std::string, std::string> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The parameter is the file extension without its dot, "mp3" or "m4a".
class DetailsFileTest : public ::testing::TestWithParam<const char*> {
  protected:
    // Two pictures of different formats and sizes are made once per test, so read-back pictures
    // can be matched to them by order and byte count.
    void SetUp() override {
        const std::string jpg = dir_.file("art.jpg"), png = dir_.file("art.png");
        ffmpegMake("-f lavfi -i color=c=red:s=64x64", "-frames:v 1", jpg);
        ffmpegMake("-f lavfi -i testsrc=s=96x96", "-frames:v 1", png);
        art_.resize(2);
        art_[0].format = ITArtworkFormatJPEG;
        art_[0].bytes = text(readBytes(jpg));
        art_[1].format = ITArtworkFormatPNG;
        art_[1].bytes = text(readBytes(png));
    }

    // A song made by the host's own encoder of that kind.
    std::string madeByHost(const std::string& extension) {
        // EXPECT rather than ASSERT lets a failed conversion report its reason while the path is
        // still returned.
        const std::string wav = dir_.file("in.wav"), out = dir_.file("song." + extension);
        ffmpegMake(toneSource(0.5), "", wav);
        std::string why;
        const auto codec = makeFfmpegCodec(256, 320);
        EXPECT_TRUE(codec->convert(wav, out, extension == "mp3" ? "MP3 Encoder" : "AAC Encoder",
                                   nullptr, why))
            << why;
        return out;
    }

    ScratchDir dir_;
    std::vector<ArtworkRec> art_;
};

// Details written before the signature (the pipeline's order), signed, other
// programs' items added, then details written again: every reader sees the
// new details and both pictures, the signature and the audio are as they
// were.
TEST_P(DetailsFileTest, RoundTripsEveryDetailAroundTheSignature) {
    // The order follows the pipeline: details, then signature, then another program's items, then
    // details again.
    const std::string path = madeByHost(GetParam());
    const DetailsWriteResult first = writeTrackDetails(path, fullDetails("First Name"), art_);
    ASSERT_EQ(first.outcome, DetailsWrite::kWritten) << first.why;
    sign(path);
    // The tagger prints "tagged" only after saving, so this equality confirms the foreign item is
    // in the file before the signature and audio are measured.
    ASSERT_EQ(python(kForeignTagger, {path}).out, "tagged\n");
    expectSigned(path);
    // Signature bytes and audio checksum taken here are the baseline that the rewrite below must
    // keep.
    const std::string signature = signatureBytes(path), audio = audioMd5(path);
    ASSERT_FALSE(signature.empty());

    const TrackInfo info = fullDetails("Ünïcödé 日本語 — ♫");
    const DetailsWriteResult second = writeTrackDetails(path, info, art_);
    ASSERT_EQ(second.outcome, DetailsWrite::kWritten) << second.why;
    // The size the write reports must match the file's size on disk.
    EXPECT_EQ(second.size, static_cast<int64_t>(std::filesystem::file_size(path)));
    expectSigned(path);
    EXPECT_EQ(signatureBytes(path), signature);
    EXPECT_EQ(audioMd5(path), audio);

    const ToolRun probed =
        run("ffprobe -v error -show_entries format_tags:stream=codec_type -of "
            "default=noprint_wrappers=1 " +
            quote(path) + " 2>&1");
    // codec_type=video is how ffprobe shows the pictures written into the file.
    for (const char* expected :
         {"TAG:title=Ünïcödé 日本語 — ♫", "TAG:artist=Sigur Rós", "TAG:album=Ágætis byrjun",
          "TAG:genre=Post-Rock", "codec_type=video"})
        EXPECT_NE(probed.out.find(expected), std::string::npos) << expected << "\n" << probed.out;
    // The year is accepted under either tag name, as ffprobe may name it differently for the two
    // file kinds.
    EXPECT_TRUE(probed.out.find("TAG:date=1999") != std::string::npos ||
                probed.out.find("TAG:TYER=1999") != std::string::npos)
        << probed.out;
    EXPECT_NE(probed.out.find("TAG:track=3/12"), std::string::npos) << probed.out;

    const ToolRun read = python(kReader, {path});
    const auto m = lines(read.out);
    if (std::string(GetParam()) == "mp3") {
        // The first picture is expected with picture type 3 and the second with type 0, each with
        // its exact byte count.
        EXPECT_EQ(m.at("version"), "2.3") << read.out;  // the host's encoder writes v2.3
        EXPECT_EQ(m.at("TIT2"), info.name);
        EXPECT_EQ(m.at("TPE2"), info.albumArtist);
        EXPECT_EQ(m.at("TIT1"), info.grouping);
        EXPECT_EQ(m.at("TRCK"), "3/12");
        EXPECT_EQ(m.at("TPOS"), "1/2");
        EXPECT_EQ(m.at("TBPM"), "128");
        EXPECT_EQ(m.at("TCMP"), "1");
        EXPECT_EQ(m.at("TSOT"), "Title sort");
        EXPECT_EQ(m.at("TSOA"), "Album sort");
        EXPECT_EQ(m.at("TSO2"), "Album artist sort");
        EXPECT_EQ(m.at("COMM"), info.comment);
        EXPECT_EQ(m.at("USLT"), "Line one|Line two ♪");
        EXPECT_EQ(m.at("POPM"), "196");
        EXPECT_EQ(m.at("TXXX"), "MusicBrainz Album Id:7c2b-44");
        EXPECT_EQ(m.at("pictures"), "3:" + std::to_string(art_[0].bytes.size()) +
                                        ",0:" + std::to_string(art_[1].bytes.size()));
    } else {
        EXPECT_EQ(m.at("@nam"), info.name) << read.out;
        EXPECT_EQ(m.at("aART"), info.albumArtist);
        EXPECT_EQ(m.at("@grp"), info.grouping);
        EXPECT_EQ(m.at("@lyr"), "Line one|Line two ♪");
        EXPECT_EQ(m.at("soaa"), "Album artist sort");
        // mutagen prints track and disc pairs as Python tuples.
        EXPECT_EQ(m.at("trkn"), "(3, 12)");
        EXPECT_EQ(m.at("disk"), "(1, 2)");
        EXPECT_EQ(m.at("tmpo"), "128");
        EXPECT_EQ(m.at("cpil"), "True");
        EXPECT_EQ(m.at("freeform"), "----:com.apple.iTunes:MusicBrainz Album Id:7c2b-44");
        EXPECT_EQ(m.at("pictures"), std::to_string(art_[0].bytes.size()) + "," +
                                        std::to_string(art_[1].bytes.size()));
    }

    // The host's own import reads what it wrote.
    TagDetails back;
    std::string why;
    // The host's own reader must give back every field as written, pictures included in their
    // original order.
    ASSERT_TRUE(readTagDetails(path, back, why)) << why;
    EXPECT_EQ(back.name, info.name);
    EXPECT_EQ(back.artist, info.artist);
    EXPECT_EQ(back.album, info.album);
    EXPECT_EQ(back.albumArtist, info.albumArtist);
    EXPECT_EQ(back.composer, info.composer);
    EXPECT_EQ(back.genre, info.genre);
    EXPECT_EQ(back.grouping, info.grouping);
    EXPECT_EQ(back.comment, info.comment);
    EXPECT_EQ(back.lyrics, info.lyrics);
    EXPECT_EQ(back.year, 1999);
    EXPECT_EQ(back.trackNumber, 3);
    EXPECT_EQ(back.trackCount, 12);
    EXPECT_EQ(back.discNumber, 1);
    EXPECT_EQ(back.discCount, 2);
    EXPECT_EQ(back.bpm, 128);
    EXPECT_TRUE(back.compilation);
    EXPECT_EQ(back.rating, 80);
    EXPECT_EQ(back.sortName, info.sortName);
    EXPECT_EQ(back.sortArtist, info.sortArtist);
    EXPECT_EQ(back.sortComposer, info.sortComposer);
    ASSERT_EQ(back.artwork.size(), 2u);
    EXPECT_EQ(back.artwork[0].data, art_[0].bytes);
    EXPECT_EQ(back.artwork[1].data, art_[1].bytes);

    // Cleared details leave the file.
    TrackInfo bare;
    // Writing only a name with no pictures must clear every other detail and picture while the
    // signature stays byte for byte.
    bare.name = "Bare";
    ASSERT_EQ(writeTrackDetails(path, bare, {}).outcome, DetailsWrite::kWritten);
    ASSERT_TRUE(readTagDetails(path, back, why)) << why;
    EXPECT_EQ(back.name, "Bare");
    EXPECT_TRUE(back.artist.empty());
    EXPECT_TRUE(back.artwork.empty());
    expectSigned(path);
    EXPECT_EQ(signatureBytes(path), signature);
}

INSTANTIATE_TEST_SUITE_P(HostCopies, DetailsFileTest, ::testing::Values("mp3", "m4a"));

// Files the host cannot write keep their bytes; kinds without details are
// passed over.
TEST_F(DetailsFileTest, FilesThatCannotTakeDetailsStayAsTheyAre) {
    const std::string path = madeByHost("mp3");
    const std::string before = text(readBytes(path));
    ::chmod(path.c_str(), 0444);
    if (::access(path.c_str(), W_OK) != 0) {  // root may write anything
        const DetailsWriteResult r = writeTrackDetails(path, fullDetails("x"), art_);
        EXPECT_EQ(r.outcome, DetailsWrite::kFailed);
        EXPECT_NE(r.why.find("cannot be written"), std::string::npos) << r.why;
        EXPECT_EQ(text(readBytes(path)), before);
    }
    ::chmod(path.c_str(), 0644);

    const std::string link = dir_.file("link.mp3");
    // A write through a symbolic link is refused, and the target keeps every byte.
    std::filesystem::create_symlink(path, link);
    EXPECT_EQ(writeTrackDetails(link, fullDetails("x"), {}).outcome, DetailsWrite::kFailed);
    EXPECT_EQ(text(readBytes(path)), before);

    // A .m4p file is a failure, while the plain WAV made by madeByHost counts as a kind without
    // details rather than a failure.
    writeBytes(dir_.file("protected.m4p"), "not really");
    EXPECT_EQ(writeTrackDetails(dir_.file("protected.m4p"), fullDetails("x"), {}).outcome,
              DetailsWrite::kFailed);
    EXPECT_EQ(writeTrackDetails(dir_.file("in.wav"), fullDetails("x"), {}).outcome,
              DetailsWrite::kNotTagged);
}

// Keeps 7 bits per byte with the top bit clear, as ID3 header sizes require; 4000 = 31*128 + 32
// gives 00 00 1f 20, and bits above 28 are dropped.
std::string syncSafe(uint32_t v) {
    return {static_cast<char>((v >> 21) & 0x7f), static_cast<char>((v >> 14) & 0x7f),
            static_cast<char>((v >> 7) & 0x7f), static_cast<char>(v & 0x7f)};
}

// Builds an ID3v2 header ("ID3", major version, revision 0, flags, sync-safe size of frames plus
// padding, which leaves out the 10-byte header itself), then the frames, then zero padding.
std::string tag(int version, int flags, const std::string& frames, uint32_t padding = 0) {
    std::string t = "ID3";
    t += static_cast<char>(version);
    t += '\0';
    t += static_cast<char>(flags);
    t += syncSafe(static_cast<uint32_t>(frames.size() + padding));
    return t + frames + std::string(padding, '\0');
}

// Builds a frame with a plain 32-bit big-endian size and zero flags, the v2.3 layout.
std::string frame3(const std::string& id, const std::string& body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    return id +
           std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 8), static_cast<char>(n)} +
           std::string(2, '\0') + body;
}

// Tags the host does not rewrite are refused with a reason; another
// program's comment and unknown frames stay byte for byte in front; the old
// tag's room is reused; pictures that would take the tag past the limit stay
// out.
TEST(Id3Details, RebuildsOnlyTagsItCanKeepWhole) {
    TrackInfo info;
    info.name = "New";
    // The comment has a non-empty description, "desc", so the rebuild treats it as another
    // program's frame.
    const std::string foreignComment =
        frame3("COMM", std::string("\0eng", 4) + "desc" + std::string(1, '\0') + "x\3\0\0\0");
    // PRIV is a frame the host does not interpret; its binary body must come through unchanged.
    const std::string unknown = frame3("PRIV", std::string("owner\0\xff\x00\x01", 9));
    const std::string ours = frame3("TIT2", std::string("\0Old", 4));
    // For cases that succeed, `why` is empty, and find("") always returns 0, so the reason check
    // passes whatever text is given.
    struct Case {
        const char* what;
        std::string head;
        bool ok;
        const char* why;
    } cases[] = {
        {"v2.2", tag(2, 0, ""), false, "ID3v2.2"},
        {"unsynchronised", tag(3, 0x80, ours), false, "unsynchronisation"},
        {"extended header", tag(4, 0x40, ours), false, "extended header"},
        {"frame past the end", tag(3, 0, "TIT2" + std::string("\0\0\0\x40\0\0ab", 8)), false,
         "past the end"},
        {"bad frame id", tag(3, 0, frame3("ti!2", "x")), false, "does not parse"},
        {"no tag", std::string("\xff\xfb\x90\x00", 4) + std::string(6, '\0'), true, ""},
        {"foreign frames", tag(3, 0, ours + foreignComment + unknown, 4000), true, ""},
    };
    // The "frame past the end" case declares a 64-byte TIT2 frame that holds only 2 bytes, and the
    // "no tag" case starts with MPEG frame sync bytes instead of "ID3" and is accepted.
    for (const Case& c : cases) {
        Id3Rebuild out;
        std::string why;
        EXPECT_EQ(rebuildId3Tag(c.head, info, {}, out, why), c.ok) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    Id3Rebuild out;
    std::string why;
    const std::string head = tag(3, 0, ours + foreignComment + unknown, 4000);
    ASSERT_TRUE(rebuildId3Tag(head, info, {}, out, why)) << why;
    // The old tag had 4000 bytes of padding, and the new one fills the same room, so the audio
    // keeps its offset.
    EXPECT_EQ(out.tag.size(), head.size());  // the old room, so the audio stays put
    // The foreign frames sit directly after the 10-byte header, ahead of the frames the host
    // writes.
    EXPECT_EQ(out.tag.compare(10, foreignComment.size() + unknown.size(), foreignComment + unknown),
              0);
    EXPECT_NE(out.tag.find("New"), std::string::npos);
    EXPECT_EQ(out.tag.find("Old"), std::string::npos);

    ArtworkRec huge;
    huge.format = ITArtworkFormatPNG;
    // This picture alone is larger than kMaxId3DetailsBytes, so the rebuild still succeeds but
    // leaves it out, and the tag stays within the limit plus the 10-byte header.
    huge.bytes = "\x89PNG\r\n\x1a\n" + std::string(kMaxId3DetailsBytes, 'x');
    ASSERT_TRUE(rebuildId3Tag(head, info, {huge}, out, why)) << why;
    EXPECT_TRUE(out.picturesLeftOut);
    EXPECT_LE(out.tag.size(), kMaxId3DetailsBytes + 10);
}

}  // namespace
