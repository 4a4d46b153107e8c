// The FFmpeg codec: its encoders, probing a file, and a conversion from the
// decoding front end (ffmpeg_source.cpp) into one of three back ends: WAV
// (ffmpeg_wav_writer.cpp), AAC in MP4 (ffmpeg_aac.cpp) and MP3
// (ffmpeg_mp3.cpp).

#include "mediahost/ffmpeg_codec.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "mediahost/ffmpeg_back_ends.h"
#include "mediahost/mp4_bit_rate.h"
#include "platform/files.h"

using namespace mediahost;

namespace {

// A request of zero or less takes `fallback`, which the constructor sets to 256 for AAC and 160
// for MP3. Any other value is held to 32..320, so 16 becomes 32 and 400 becomes 320.
int clampKbps(int kbps, int fallback) {
    if (kbps <= 0)
        return fallback;
    return std::clamp(kbps, 32, 320);
}

}  // namespace

// Joins `format` and `kbps` into the encoder text, so "MP3" and 160 give a string ending in "MP3
// 160 kbps".
std::string ffmpegCodecEncoderText(const std::string& format, int kbps) {
    return "iZEL Media Host " + format + " " + std::to_string(kbps) + " kbps";
}

FfmpegCodec::FfmpegCodec(int aacKbps, int mp3Kbps)
    : aacKbps_(clampKbps(aacKbps, 256)), mp3Kbps_(clampKbps(mp3Kbps, 160)) {
    // FFmpeg's log level is process-wide, so this silences its logging for everything in the
    // process; failures reach callers only through `why`.
    av_log_set_level(AV_LOG_QUIET);
}

int FfmpegCodec::encoderCount() const {
    return 3;
}

// Index 0, 1 and 2 mean AAC, MP3 and WAV in this table and in the two below, so the three agree by
// position. Any other index gives an empty string.
std::string FfmpegCodec::encoderName(int i) const {
    static const char* names[] = {"AAC Encoder", "MP3 Encoder", "WAV Encoder"};
    return (i >= 0 && i < 3) ? names[i] : "";
}

std::string FfmpegCodec::encoderFormat(int i) const {
    static const char* formats[] = {"AAC", "MP3", "WAV"};
    return (i >= 0 && i < 3) ? formats[i] : "";
}

std::string FfmpegCodec::encoderExtension(int i) const {
    static const char* extensions[] = {"m4a", "mp3", "wav"};
    return (i >= 0 && i < 3) ? extensions[i] : "";
}

bool FfmpegCodec::probe(const std::string& path, MediaProbe& out, std::string& why) {
    FormatPtr format;
    int stream = -1;
    const AVCodec* decoder = nullptr;
    if (!openAudioStream(path, format, stream, decoder, why))
        return false;
    const AVStream* st = format->streams[stream];
    out = MediaProbe{};
    // format->duration is in AV_TIME_BASE units (microseconds). When the container gives none, the
    // stream's duration is rescaled from its own time base. The result is clamped to 0..INT32_MAX
    // milliseconds.
    int64_t micros = format->duration;
    if (micros <= 0 && st->duration > 0)
        micros = av_rescale_q(st->duration, st->time_base, AVRational{1, AV_TIME_BASE});
    out.durationMs = static_cast<int32_t>(std::clamp<int64_t>(micros / 1000, 0, INT32_MAX));
    // The bit rate is tried in this order: the stream's, then the container's, then an MP4's
    // declared rate overriding both, then sample rate × channels × bits per sample. For example,
    // 44100 × 2 × 16 gives 1411200.
    int64_t bits = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : format->bit_rate;
    // An MP4's own declaration is what a player shows.
    const int64_t declared =
        std::strstr(format->iformat->name, "mp4") != nullptr ? mp4DeclaredAudioBitRate(path) : 0;
    if (declared > 0)
        bits = declared;
    if (bits <= 0 && st->codecpar->bits_per_coded_sample > 0)
        bits = int64_t{st->codecpar->sample_rate} * st->codecpar->ch_layout.nb_channels *
               st->codecpar->bits_per_coded_sample;
    // Rounds to the nearest kbps: 127600 bits/s gives (127600 + 500) / 1000 = 128.
    out.bitRate = static_cast<int32_t>(std::clamp<int64_t>((bits + 500) / 1000, 0, INT32_MAX));
    out.sampleRate = st->codecpar->sample_rate;
    out.channels = st->codecpar->ch_layout.nb_channels;
    // -1 when the size cannot be read.
    out.size = files::fileSize(path).value_or(-1);
    out.name = tagValue(format.get(), stream, "title");
    out.artist = tagValue(format.get(), stream, "artist");
    out.album = tagValue(format.get(), stream, "album");
    out.genre = tagValue(format.get(), stream, "genre");
    return true;
}

bool FfmpegCodec::convert(const std::string& input, const std::string& output,
                          const std::string& encoderName, const Progress& progress,
                          std::string& why) {
    return convertWithDetails(input, output, encoderName, EncodeDetails{}, progress, why);
}

bool FfmpegCodec::convertWithDetails(const std::string& input, const std::string& output,
                                     const std::string& encoderName, const EncodeDetails& details,
                                     const Progress& progress, std::string& why) {
    // An unknown name fails before the input is opened, so no output file is created.
    if (encoderName != "WAV Encoder" && encoderName != "AAC Encoder" &&
        encoderName != "MP3 Encoder") {
        why = "no encoder named \"" + encoderName + "\"";
        return false;
    }
    // When the path has no dot, find_last_of returns npos and npos + 1 wraps to 0, so `extension`
    // is the whole path. The npos test below keeps such a path from counting as .m4p.
    std::string extension = input.substr(std::min(input.size(), input.find_last_of('.') + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (input.find_last_of('.') != std::string::npos && extension == "m4p") {
        why = "protected song: it cannot be converted: " + input;
        return false;
    }
    FfmpegSource source;
    if (!source.open(input, why))
        return false;
    EncodeDetails written = details;
    // Given details are used only when name, artist or album is set. Otherwise the source's own
    // tags (or its file name) are written instead.
    if (written.name.empty() && written.artist.empty() && written.album.empty())
        written = source.details();
    bool ok = false;
    if (encoderName == "WAV Encoder")
        ok = decodeToWav(source, output, progress, why);
    else if (encoderName == "AAC Encoder")
        ok = encodeAac(source, output, aacKbps_, written, split_, progress, why);
    else
        ok = encodeMp3(source, output, mp3Kbps_, written, progress, why);
    // On failure of any back end, the partial output is deleted before returning.
    if (!ok) {
        std::remove(output.c_str());
        return false;
    }
    // Back ends may stop short of the maximum, so completion is reported here, and only on
    // success.
    if (progress)
        progress(kProgressMaximum, kProgressMaximum);
    return true;
}

std::shared_ptr<MediaCodec> makeFfmpegCodec(int aacKbps, int mp3Kbps) {
    return std::make_shared<FfmpegCodec>(aacKbps, mp3Kbps);
}
