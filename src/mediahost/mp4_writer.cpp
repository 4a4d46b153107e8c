// The MP4 writer of the AAC encoder: frames first, headers in front of them
// at the end.

#include "mediahost/mp4_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Each run of 32 frames forms one chunk, and the stsc and stco tables are built from that. For
// example, 70 frames make two full chunks and a last chunk of 6, so stco holds three offsets.
constexpr uint32_t kFramesPerChunk = 32;
// MP4 times count seconds from 1904, while time() counts from 1970; this offset converts between
// the two.
constexpr uint64_t kSecondsFrom1904To1970 = 2082844800;
// Room for everything in moov but the per-frame tables.
constexpr uint64_t kFixedMoovRoom = 8192;

// Builds big-endian atom bytes in one vector. open and close nest through a stack of start
// offsets, so each close finishes the most recently opened atom. The descriptor stack works the
// same way but separately, so both kinds can be interleaved as long as each closes in reverse
// order.
class AtomBuilder {
  public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void u24(uint32_t v) {
        u8(static_cast<uint8_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
    }
    void text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }

    // Opens an atom; close() writes its size.
    void open(const char* type) {
        // The size is written as 0 here and patched by close once the contents are known.
        starts_.push_back(bytes.size());
        u32(0);
        bytes.insert(bytes.end(), type, type + 4);
    }
    void openFull(const char* type, uint8_t version = 0, uint32_t flags = 0) {
        open(type);
        u8(version);
        u24(flags);
    }
    void close() {
        const size_t start = starts_.back();
        starts_.pop_back();
        // The size is measured from the size field, so it includes the 8-byte header; an empty
        // atom comes out as 8.
        const uint32_t size = static_cast<uint32_t>(bytes.size() - start);
        for (int i = 0; i < 4; ++i)
            bytes[start + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
    // An MPEG-4 descriptor with the four-byte length form.
    void openDescriptor(uint8_t tag) {
        u8(tag);
        descriptors_.push_back(bytes.size());
        u32(0);
    }
    void closeDescriptor() {
        const size_t at = descriptors_.back();
        descriptors_.pop_back();
        // The length excludes the tag and the four length bytes. Each byte carries 7 bits, and the
        // top bit is set on the first three to mean more follow: 300 is written as 80 80 82 2C.
        const uint32_t length = static_cast<uint32_t>(bytes.size() - at - 4);
        bytes[at] = static_cast<uint8_t>(0x80 | ((length >> 21) & 0x7f));
        bytes[at + 1] = static_cast<uint8_t>(0x80 | ((length >> 14) & 0x7f));
        bytes[at + 2] = static_cast<uint8_t>(0x80 | ((length >> 7) & 0x7f));
        bytes[at + 3] = static_cast<uint8_t>(length & 0x7f);
    }
    void matrix() {
        const uint32_t m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
        for (uint32_t v : m)
            u32(v);
    }

  private:
    std::vector<size_t> starts_;
    std::vector<size_t> descriptors_;
};

// Saturates at the largest 32-bit value instead of wrapping.
uint32_t clamp32(uint64_t v) {
    return v > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(v);
}

// Writes udta > meta > (hdlr, ilst, free). Items whose type is not exactly four characters are
// skipped, because open copies four bytes. An item with empty text is written as binary
// number/count pairs; "trkn" gets two extra zero bytes. The free atom after ilst is kMetaFreeSize
// bytes including its header.
void writeMetadata(AtomBuilder& b, const std::vector<Mp4MetadataItem>& items) {
    b.open("udta");
    b.openFull("meta");
    b.openFull("hdlr");
    b.u32(0);
    b.text("mdirappl");
    b.zeros(9);
    b.close();
    b.open("ilst");
    for (const Mp4MetadataItem& item : items) {
        if (item.type.size() != 4)
            continue;
        b.open(item.type.c_str());
        if (item.text.empty()) {
            b.openFull("data", 0, 0);  // implicit type: binary numbers
            b.u32(0);
            b.u16(0);
            b.u16(item.number);
            b.u16(item.count);
            if (item.type == "trkn")
                b.u16(0);
        } else {
            b.openFull("data", 0, 1);  // UTF-8 text
            b.u32(0);
            b.text(item.text);
        }
        // Closes the data atom and then the item's own atom.
        b.close();
        b.close();
    }
    b.close();
    b.open("free");
    b.zeros(Mp4Writer::kMetaFreeSize - 8);
    b.close();
    b.close();
    b.close();
}

// A zero size counts as success without calling fwrite.
bool writeAll(std::FILE* f, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// Reads errno, so it has to be called straight after the failing call, before anything else can
// change errno.
std::string ioError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// durationRuns holds (count, duration) pairs exactly as stts stores them. mdatData is the file
// offset of the first frame byte and is the base for every stco entry. For example, 100 frames of
// 1024 with priming 2112 give mediaDuration 102400, so presented is at most 100288.
std::vector<uint8_t> mp4BuildMoov(const Mp4AudioTrack& track,
                                  const std::vector<Mp4MetadataItem>& items,
                                  const std::vector<uint32_t>& sizes,
                                  const std::vector<uint32_t>& durationRuns, uint64_t mdatData) {
    uint64_t mediaDuration = 0;
    // A trailing unpaired element is ignored.
    for (size_t i = 0; i + 1 < durationRuns.size(); i += 2)
        mediaDuration += uint64_t{durationRuns[i]} * durationRuns[i + 1];
    const uint32_t presented = clamp32(std::min<uint64_t>(
        track.presentedSamples, mediaDuration > track.priming ? mediaDuration - track.priming : 0));
    const uint32_t now =
        clamp32(static_cast<uint64_t>(std::time(nullptr)) + kSecondsFrom1904To1970);
    uint32_t maxFrame = 0;
    for (uint32_t s : sizes)
        maxFrame = std::max(maxFrame, s);

    AtomBuilder b;
    b.open("moov");

    b.openFull("mvhd");
    b.u32(now);
    b.u32(now);
    b.u32(track.sampleRate);
    b.u32(presented);
    b.u32(0x00010000);  // rate 1.0
    b.u16(0x0100);      // volume 1.0
    b.zeros(10);
    b.matrix();
    b.zeros(24);
    b.u32(2);  // next track id
    b.close();

    b.open("trak");
    b.openFull("tkhd", 0, 0x000003);  // enabled, in movie
    b.u32(now);
    b.u32(now);
    b.u32(1);  // track id
    b.u32(0);
    b.u32(presented);
    b.zeros(8);
    b.u16(0);  // layer
    b.u16(1);  // alternate group
    b.u16(0x0100);
    b.u16(0);
    b.matrix();
    b.u32(0);  // width
    b.u32(0);  // height
    b.close();

    b.open("edts");
    // A single edit that starts at media time `priming` and lasts `presented`, so players skip the
    // priming samples and stop before the padding.
    b.openFull("elst");
    b.u32(1);
    b.u32(presented);
    b.u32(track.priming);
    b.u32(0x00010000);
    b.close();
    b.close();

    b.open("mdia");
    b.openFull("mdhd");
    b.u32(now);
    b.u32(now);
    b.u32(track.sampleRate);
    b.u32(clamp32(mediaDuration));
    b.u16(0x55c4);  // "und"
    b.u16(0);
    b.close();
    b.openFull("hdlr");
    b.u32(0);
    b.text("soun");
    b.zeros(12);
    b.text("SoundHandler");
    b.u8(0);
    b.close();

    b.open("minf");
    b.openFull("smhd");
    b.u32(0);
    b.close();
    b.open("dinf");
    b.openFull("dref");
    b.u32(1);
    b.openFull("url ", 0, 1);  // media in this file
    b.close();
    b.close();
    b.close();

    b.open("stbl");
    b.openFull("stsd");
    b.u32(1);
    b.open("mp4a");
    b.zeros(6);
    b.u16(1);  // data reference index
    b.zeros(8);
    b.u16(track.channels);
    b.u16(16);
    b.u16(0);
    b.u16(0);
    b.u32(track.sampleRate << 16);
    b.openFull("esds");
    b.openDescriptor(0x03);  // ES descriptor
    b.u16(0);                // ES id
    b.u8(0);
    b.openDescriptor(0x04);  // decoder configuration
    b.u8(0x40);              // MPEG-4 audio
    b.u8(0x15);              // audio stream
    // The buffer size is the largest frame, and never less than 1.
    b.u24(std::max<uint32_t>(maxFrame, 1));
    b.u32(track.maximumBitRate);
    b.u32(track.averageBitRate);
    b.openDescriptor(0x05);
    b.bytes.insert(b.bytes.end(), track.decoderConfig.begin(), track.decoderConfig.end());
    b.closeDescriptor();
    b.closeDescriptor();
    b.openDescriptor(0x06);  // sync layer configuration
    b.u8(0x02);
    b.closeDescriptor();
    b.closeDescriptor();
    b.close();  // esds
    b.close();  // mp4a
    b.close();  // stsd

    b.openFull("stts");
    // The entry count is the number of pairs, not the number of values.
    b.u32(static_cast<uint32_t>(durationRuns.size() / 2));
    for (uint32_t v : durationRuns)
        b.u32(v);
    b.close();

    const uint32_t frames = static_cast<uint32_t>(sizes.size());
    // stsc needs at most two entries. The entry for chunk 1 with 32 frames covers every full
    // chunk, and the entry for chunk fullChunks+1 holds the remainder. With 70 frames the entries
    // are (1,32,1) and (3,6,1).
    const uint32_t fullChunks = frames / kFramesPerChunk;
    const uint32_t lastChunk = frames % kFramesPerChunk;
    b.openFull("stsc");
    b.u32((fullChunks > 0 ? 1 : 0) + (lastChunk > 0 ? 1 : 0));
    if (fullChunks > 0) {
        b.u32(1);
        b.u32(kFramesPerChunk);
        b.u32(1);
    }
    if (lastChunk > 0) {
        b.u32(fullChunks + 1);
        b.u32(lastChunk);
        b.u32(1);
    }
    b.close();

    b.openFull("stsz");
    b.u32(0);
    b.u32(frames);
    for (uint32_t s : sizes)
        b.u32(s);
    b.close();

    // There is one 32-bit offset for each chunk start, found by adding the frame sizes to
    // mdatData. The rebuilt moov in finish keeps the same size because only these values change.
    b.openFull("stco");
    b.u32(fullChunks + (lastChunk > 0 ? 1 : 0));
    uint64_t offset = mdatData;
    for (uint32_t i = 0; i < frames; ++i) {
        if (i % kFramesPerChunk == 0)
            b.u32(static_cast<uint32_t>(offset));
        offset += sizes[i];
    }
    b.close();

    b.close();  // stbl
    b.close();  // minf
    b.close();  // mdia
    b.close();  // trak

    writeMetadata(b, items);
    b.close();  // moov
    return std::move(b.bytes);
}

Mp4Writer::~Mp4Writer() {
    abandon();
}

// Acts only while the file is open. A finished file has file_ cleared, so destruction leaves it in
// place, while an unfinished one is deleted.
void Mp4Writer::abandon() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        std::remove(path_.c_str());
    }
}

// Resets all state and reserves mdatHeader_ zero bytes ahead of the mdat header for ftyp (32
// bytes), moov and padding. Each frame costs 4 bytes of stsz and each chunk 4 bytes of stco. For
// 1000 expected frames this gives 1036 frames and tables of 4144 + 33·4 = 4276 bytes.
bool Mp4Writer::open(const std::string& path, uint64_t expectedFrames, std::string& why) {
    abandon();
    path_ = path;
    sizes_.clear();
    durations_.clear();
    mdatBytes_ = 0;
    mediaDuration_ = 0;
    maxFrame_ = 0;
    file_ = std::fopen(path.c_str(), "wb+");
    if (file_ == nullptr) {
        why = ioError(("cannot write " + path).c_str());
        return false;
    }
    // Room for ftyp, moov and the padding, with a margin over the estimate.
    const uint64_t frames = expectedFrames + expectedFrames / 50 + 16;
    const uint64_t tables = frames * 4 + (frames / kFramesPerChunk + 1) * 4;
    mdatHeader_ = 32 + kFixedMoovRoom + tables + kTopFreeSize;
    static const uint8_t zeros[4096] = {};
    for (uint64_t left = mdatHeader_; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof zeros));
        if (!writeAll(file_, zeros, n)) {
            why = ioError("write error");
            abandon();
            return false;
        }
        left -= n;
    }
    // The mdat size is left as 0 and patched in finish.
    const uint8_t mdat[8] = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
    if (!writeAll(file_, mdat, 8)) {
        why = ioError("write error");
        abandon();
        return false;
    }
    return true;
}

// Appends one frame and records its size and duration. Durations are stored as (count, duration)
// runs, so three frames of 1024 followed by one of 512 give {3,1024,1,512}.
bool Mp4Writer::writeFrame(const uint8_t* data, size_t size, uint32_t duration, std::string& why) {
    if (file_ == nullptr) {
        why = "the MP4 file is not open";
        return false;
    }
    // The mdat size field is 32 bits and includes its 8-byte header, which caps the total frame
    // bytes.
    if (size == 0 || mdatBytes_ + size + 8 > 0xffffffffu) {
        why = size == 0 ? "empty AAC frame" : "the AAC stream is too long for one MP4 file";
        return false;
    }
    if (!writeAll(file_, data, size)) {
        why = ioError("write error");
        return false;
    }
    mdatBytes_ += size;
    sizes_.push_back(static_cast<uint32_t>(size));
    maxFrame_ = std::max(maxFrame_, static_cast<uint32_t>(size));
    if (!durations_.empty() && durations_.back() == duration) {
        // The element before the last duration is that run's count.
        ++durations_[durations_.size() - 2];
    } else {
        durations_.push_back(1);
        durations_.push_back(duration);
    }
    mediaDuration_ += duration;
    return true;
}

// Builds moov for the reserved layout first. If ftyp, moov and the top padding need more room than
// was reserved, the frames are shifted later and moov is rebuilt with the new offsets. The head is
// then written over the reserved zeros, and the file is closed.
bool Mp4Writer::finish(const Mp4AudioTrack& track, const std::vector<Mp4MetadataItem>& items,
                       std::string& why) {
    if (file_ == nullptr) {
        why = "the MP4 file is not open";
        return false;
    }
    // A file with no frames is removed rather than finished.
    if (sizes_.empty()) {
        why = "no audio was encoded";
        abandon();
        return false;
    }
    std::vector<uint8_t> moov = mp4BuildMoov(track, items, sizes_, durations_, mdatHeader_ + 8);
    const uint64_t needed = 32 + moov.size() + kTopFreeSize;
    if (needed > mdatHeader_) {
        // The estimate was short: move the frames back to make room.
        const uint64_t shift = needed - mdatHeader_;
        // The frames are copied in 64 KiB blocks from the end backwards. The destination lies
        // later in the file and overlaps the source, so copying forwards would overwrite data not
        // yet read.
        std::vector<uint8_t> block(1 << 16);
        uint64_t end = mdatHeader_ + 8 + mdatBytes_;
        const uint64_t begin = mdatHeader_ + 8;
        while (end > begin) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(end - begin, block.size()));
            end -= n;
            if (std::fseek(file_, static_cast<long>(end), SEEK_SET) != 0 ||
                std::fread(block.data(), 1, n, file_) != n ||
                std::fseek(file_, static_cast<long>(end + shift), SEEK_SET) != 0 ||
                !writeAll(file_, block.data(), n)) {
                why = ioError("cannot move the media data");
                abandon();
                return false;
            }
        }
        // After the shift, mdatHeader_ equals `needed`, so the free atom comes out exactly
        // kTopFreeSize.
        mdatHeader_ += shift;
        moov = mp4BuildMoov(track, items, sizes_, durations_, mdatHeader_ + 8);
    }

    AtomBuilder head;
    // A 32-byte ftyp: size, type, major brand, minor version 0, then three compatible brands and a
    // zero brand.
    head.u32(32);
    head.text("ftypM4A ");
    head.u32(0);
    head.text("M4A mp42isom");
    head.u32(0);
    head.bytes.insert(head.bytes.end(), moov.begin(), moov.end());
    // The free atom fills the gap up to the mdat header. Since `needed` fits within mdatHeader_,
    // it is at least kTopFreeSize.
    const uint32_t freeSize = static_cast<uint32_t>(mdatHeader_ - head.bytes.size());
    head.u32(freeSize);
    head.text("free");
    head.zeros(freeSize - 8);
    head.u32(static_cast<uint32_t>(8 + mdatBytes_));
    head.text("mdat");
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        !writeAll(file_, head.bytes.data(), head.bytes.size()) || std::fflush(file_) != 0) {
        why = ioError("write error");
        abandon();
        return false;
    }
    // file_ is cleared before checking the result so that abandon cannot close it a second time.
    // On failure the file is removed directly.
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) {
        why = ioError("write error");
        std::remove(path_.c_str());
        return false;
    }
    return true;
}
