#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small generated files for the tag tests: MP4 files in the one layout the
// signature writer accepts, ID3v2 tags, and an atom-tree reader written
// independently of the code under test.

using Bytes = std::vector<unsigned char>;

Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder.
    std::vector<std::string> entries() const;

  private:
    std::string path_;
};

Bytes be32(std::uint32_t value);
Bytes bytesOf(const std::string& text);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes mp4Atom(const std::string& type, const Bytes& content);
// An iTunes-style metadata item (©nam etc.) holding UTF-8 text.
Bytes mp4TextItem(const std::string& type, const std::string& text);
// 32-byte ftyp: major brand, minor version, compatible brands.
Bytes mp4Ftyp(const std::string& major, const std::string& second,
              const std::string& first = "M4A ", const std::string& third = "isom");

// ftyp(32) moov{mvhd trak udta{meta{hdlr ilst free}}} free mdat.
struct Mp4Fixture {
    Bytes ftyp = mp4Ftyp("M4A ", "mp42");
    Bytes mvhd = mp4Atom("mvhd", Bytes(100, 0));
    Bytes trak = mp4Atom("trak", mp4Atom("tkhd", Bytes(84, 0)));
    Bytes ilst = mp4Atom("ilst", mp4TextItem("\xa9nam", "Fixture song"));
    std::uint32_t metaFreeSize = 64;
    std::uint32_t topFreeSize = 1024;
    bool withTopFree = true;
    bool freeBeforeIlst = false;
    Bytes metaTail;  // atoms behind meta's free
    Bytes udtaTail;  // atoms behind meta inside udta
    Bytes moovTail;  // atoms behind udta inside moov
    Bytes mdatPayload;
    // Where the payload started in the file `trak` came from: its chunk
    // offsets are moved to the payload's new place. -1: leave them.
    std::int64_t trakPayloadOffset = -1;

    Mp4Fixture();
    Bytes build() const;
    // Offset of the mdat atom in build().
    std::int64_t mdatOffset() const;
};

// Takes mvhd, the first trak and the media of a non-fragmented MP4 file (such
// as one written by ffmpeg) into a fixture.
Mp4Fixture mp4FixtureFrom(const Bytes& mp4File);

// The atom tree as text, e.g. "ftyp moov[mvhd trak udta[meta[hdlr ilst free]]] free mdat".
// Children must fill their parent exactly; anything else shows as "!" where it
// happens. Sizes 0 and 1 show as "?".
std::string mp4Tree(const Bytes& file);

// Offset and size of the first atom found along a path such as "moov.udta.meta"
// (meta's version/flags are skipped); size 0 when absent.
struct AtomPlace {
    std::int64_t offset = 0;
    std::uint32_t size = 0;
};
AtomPlace mp4Find(const Bytes& file, const std::string& path);

// ID3v2 pieces.
Bytes syncSafe(std::uint32_t value);
Bytes id3Header(int version, unsigned char flags, std::uint32_t size);
// A text frame in the layout of the version (2: 3-character ids).
Bytes id3TextFrame(int version, const std::string& id, const std::string& text);
// Stand-in for MPEG audio: recognisable bytes, no 0xFF runs needed.
Bytes fakeAudio(std::size_t size, unsigned seed = 1);
