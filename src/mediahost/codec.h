#pragma once

#include "mediahost/internal.h"

// The host's codec work: probing a file, decoding and encoding it. One
// interface, so that tests can put a codec of their own in place of FFmpeg's.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct MediaProbe {
    int32_t durationMs = 0;
    int32_t bitRate = 0;  // kbps
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t size = 0;
    // Details the file carries (empty when it carries none).
    std::string name, artist, album, genre;
};

// The details written into an encoded file's tag. Empty texts and zero
// numbers are left out.
struct EncodeDetails {
    std::string name, artist, album, albumArtist, composer, genre, year;
    int trackNumber = 0, trackCount = 0, discNumber = 0, discCount = 0;
};

// The host calls probe from any thread that imports or plays a file (with
// its lock held) while convert runs on its worker: an implementation must
// allow both at once.
class MediaCodec {
  public:
    // progress(done, maximum); answers false to abandon the conversion.
    using Progress = std::function<bool(int32_t done, int32_t maximum)>;

    virtual ~MediaCodec() = default;
    // The encoders offered, in order, and the extension (without dot, lower
    // case) and format ("WAV", "AAC", "MP3") each writes.
    virtual int encoderCount() const = 0;
    virtual std::string encoderName(int index) const = 0;
    virtual std::string encoderFormat(int index) const = 0;
    virtual std::string encoderExtension(int index) const = 0;

    // true when the file is audio this codec can read; otherwise `why`.
    virtual bool probe(const std::string& path, MediaProbe& out, std::string& why) = 0;
    // Converts `input` into `output` (a new file) with the named encoder.
    // On failure `output` does not exist and `why` says what went wrong.
    virtual bool convert(const std::string& input, const std::string& output,
                         const std::string& encoderName, const Progress& progress,
                         std::string& why) = 0;
    // The same with the details to write (a track's details, as a player
    // writes them into the files it makes); codecs that write no details
    // convert as above.
    virtual bool convertWithDetails(const std::string& input, const std::string& output,
                                    const std::string& encoderName, const EncodeDetails& details,
                                    const Progress& progress, std::string& why) {
        (void)details;
        return convert(input, output, encoderName, progress, why);
    }
};
