// The AAC back end of the FFmpeg codec: FFmpeg's native encoder at a
// constant bit rate (each frame filled up with fill elements to the running
// total the rate allows), written into an .m4a file of the player's layout.
// A long PCM source is encoded in segments on all cores at once
// (ffmpeg_segmented_encode.h); the frames are joined before the fill, so the
// rate and the file are those of an encode in one piece.

#include <algorithm>
#include <thread>
#include <vector>

#include "mediahost/aac_window.h"
#include "mediahost/ffmpeg_back_ends.h"
#include "mediahost/ffmpeg_codec.h"
#include "mediahost/ffmpeg_encoder_feed.h"
#include "mediahost/ffmpeg_segmented_encode.h"
#include "mediahost/mp4_writer.h"

namespace mediahost {
namespace {

std::vector<Mp4MetadataItem> mp4Items(const EncodeDetails& d, const std::string& encoderText) {
    std::vector<Mp4MetadataItem> items;
    auto text = [&](const char* type, const std::string& value) {
        if (!value.empty())
            items.push_back({type, value, 0, 0});
    };
    text("\xa9nam", d.name.empty() ? std::string("Untitled") : d.name);
    text(
        "\xa9"
        "ART",
        d.artist);
    text(
        "\xa9"
        "alb",
        d.album);
    text("aART", d.albumArtist);
    text("\xa9wrt", d.composer);
    text("\xa9gen", d.genre);
    text(
        "\xa9"
        "day",
        d.year);
    if (d.trackNumber > 0)
        items.push_back({"trkn", "", static_cast<uint16_t>(std::min(d.trackNumber, 65535)),
                         static_cast<uint16_t>(std::clamp(d.trackCount, 0, 65535))});
    if (d.discNumber > 0)
        items.push_back({"disk", "", static_cast<uint16_t>(std::min(d.discNumber, 65535)),
                         static_cast<uint16_t>(std::clamp(d.discCount, 0, 65535))});
    text("\xa9too", encoderText);
    return items;
}

// Constant bit rate: every frame is filled up to the running total the bit
// rate allows, then written.
class ConstantRateSink {
  public:
    ConstantRateSink(Mp4Writer& writer, uint64_t bitRate, uint32_t rate)
        : writer_(writer), bitRate_(bitRate), rate_(rate) {}

    bool write(const uint8_t* data, size_t size, uint32_t duration, std::string& why) {
        mediaEnd_ += duration;
        const uint64_t allowed = (bitRate_ * mediaEnd_ + 4ull * rate_) / (8ull * rate_);
        frame_.assign(data, data + size);
        if (allowed > bytesWritten_ + frame_.size() &&
            !aacPadFrame(frame_, static_cast<size_t>(allowed - bytesWritten_))) {
            why = "the AAC encoder wrote a frame without an end element";
            return false;
        }
        bytesWritten_ += frame_.size();
        return writer_.writeFrame(frame_.data(), frame_.size(), duration, why);
    }

  private:
    Mp4Writer& writer_;
    uint64_t bitRate_;
    uint32_t rate_;
    std::vector<uint8_t> frame_;
    uint64_t bytesWritten_ = 0;
    uint64_t mediaEnd_ = 0;
};

// The segments to encode `source` in; one when the source cannot be read
// from any sample on or is too short to be worth splitting.
std::vector<EncodeSegment> aacSegments(FfmpegSource& source, AVCodecContext* enc,
                                       const EncodeSplit& split) {
    const int64_t samples = static_cast<int64_t>(source.durationSeconds() * enc->sample_rate);
    const int count = encodeSegmentCount(source.durationSeconds(), split.segments,
                                         std::thread::hardware_concurrency());
    if (count <= 1 || !source.sampleExact() || source.sampleRate() != enc->sample_rate ||
        enc->frame_size <= 0)
        return {EncodeSegment{}};
    return planEncodeSegments(samples / enc->frame_size, count, shortestEncodeSegment(split));
}

}  // namespace

bool encodeAac(FfmpegSource& source, const std::string& output, int kbps,
               const EncodeDetails& details, const EncodeSplit& split,
               const MediaCodec::Progress& progress, std::string& why) {
    EncoderFeed feed;
    // The MP4 sample entry holds rates up to 65535; players write AAC at
    // 48 kHz at most.
    if (!feed.open("aac", source, kbps, 48000, true, why))
        return false;
    AVCodecContext* enc = feed.encoder();
    const uint32_t rate = static_cast<uint32_t>(enc->sample_rate);
    const uint16_t channels = static_cast<uint16_t>(enc->ch_layout.nb_channels);
    // At most 6144 bits per channel and frame.
    const uint64_t bitRate =
        std::min<uint64_t>(static_cast<uint64_t>(enc->bit_rate), 6144ull * channels * rate / 1024);
    const double seconds = source.durationSeconds();
    const uint64_t expectedFrames =
        seconds > 0 ? static_cast<uint64_t>(seconds * rate / 1024.0) + 4 : 0;

    Mp4Writer writer;
    if (!writer.open(output, expectedFrames, why))
        return false;
    ConstantRateSink cbr(writer, bitRate, rate);
    const std::vector<EncodeSegment> plan = aacSegments(source, enc, split);
    int64_t samples = 0;
    bool ok;
    if (plan.size() > 1) {
        SegmentedEncodeJob job;
        job.input = source.path();
        job.encoder = "aac";
        job.kbps = kbps;
        job.maxRate = 48000;
        job.frameSize = enc->frame_size;
        job.expectedSamples = static_cast<int64_t>(seconds * rate);
        job.split = split;
        job.split.preRollFrames = std::max(split.preRollFrames, 1);
        job.split.postRollFrames = std::max(split.postRollFrames, 1);
        job.plan = plan;
        job.frameWindow = aacFrameWindow;
        const auto sink = [&cbr](const uint8_t* data, size_t size, uint32_t duration,
                                 std::string& error) {
            return cbr.write(data, size, duration, error);
        };
        ok = encodeSegmented(job, sink, progress, samples, why);
    } else {
        const auto sink = [&cbr](AVPacket* packet, std::string& error) {
            const uint32_t duration =
                packet->duration > 0 ? static_cast<uint32_t>(packet->duration) : 1024;
            return cbr.write(packet->data, static_cast<size_t>(packet->size), duration, error);
        };
        ok = encodeAll(source, feed, sink, progress, why);
        samples = feed.samplesIn();
    }
    if (!ok) {
        writer.abandon();
        return false;
    }
    Mp4AudioTrack track;
    track.sampleRate = rate;
    track.channels = channels;
    track.decoderConfig.assign(enc->extradata, enc->extradata + enc->extradata_size);
    track.averageBitRate = static_cast<uint32_t>(bitRate);
    track.maximumBitRate = static_cast<uint32_t>(bitRate);
    track.priming = static_cast<uint32_t>(std::max(enc->initial_padding, 0));
    track.presentedSamples = static_cast<uint64_t>(samples);
    return writer.finish(track, mp4Items(details, ffmpegCodecEncoderText("AAC", kbps)), why);
}

}  // namespace mediahost

bool aacPadFrame(std::vector<uint8_t>& frame, size_t target) {
    if (target < frame.size())
        return false;
    if (target == frame.size())
        return true;
    // The END element (111) holds the last set bit; only zero bits follow.
    size_t last = frame.size();
    while (last > 0 && frame[last - 1] == 0)
        --last;
    if (last == 0)
        return false;
    const uint8_t byte = frame[last - 1];
    int low = 0;
    while (((byte >> low) & 1) == 0)
        ++low;
    const uint64_t lastBit = (last - 1) * 8 + static_cast<uint64_t>(7 - low);
    if (lastBit < 2)
        return false;
    const uint64_t endStart = lastBit - 2;
    auto bitAt = [&](uint64_t i) { return (frame[i / 8] >> (7 - i % 8)) & 1; };
    if (bitAt(endStart) != 1 || bitAt(endStart + 1) != 1)
        return false;

    std::vector<uint8_t> out(frame.begin(), frame.begin() + static_cast<long>(endStart / 8));
    out.reserve(target);
    uint32_t acc = 0;
    int accBits = 0;
    auto put = [&](uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++accBits == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                accBits = 0;
            }
        }
    };
    for (uint64_t i = endStart / 8 * 8; i < endStart; ++i)
        put(bitAt(i), 1);
    // Bits free for fill elements in front of the END element.
    uint64_t room = target * 8 - endStart - 3;
    while (room >= 8) {
        uint32_t count;  // payload bytes
        uint64_t bits;
        if (room >= 15 + 8 * 269) {
            count = 269;
        } else if (room >= 15 + 8 * 15) {
            count = static_cast<uint32_t>((room - 15) / 8);
        } else {
            count = static_cast<uint32_t>(std::min<uint64_t>(14, (room - 7) / 8));
        }
        put(6, 3);  // ID_FIL
        if (count < 15) {
            put(count, 4);
            bits = 7 + 8ull * count;
        } else {
            put(15, 4);
            put(count - 14, 8);
            bits = 15 + 8ull * count;
        }
        if (count > 0) {
            put(0, 8);  // extension type EXT_FILL, fill nibble
            for (uint32_t i = 1; i < count; ++i)
                put(0xa5, 8);
        }
        room -= bits;
    }
    put(7, 3);  // ID_END
    if (accBits > 0)
        put(0, 8 - accBits);
    if (out.size() != target)
        return false;
    frame.swap(out);
    return true;
}
