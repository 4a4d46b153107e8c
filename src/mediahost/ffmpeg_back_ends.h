#pragma once

#include "mediahost/internal.h"

// The three back ends of the FFmpeg codec. Each takes an opened source,
// writes `output` and reports progress through the source's decoding; on
// failure `why` says why (the codec removes what was written).

#include <string>

#include "mediahost/codec.h"
#include "mediahost/encode_segments.h"
#include "mediahost/ffmpeg_source.h"

namespace mediahost {

// The form of every decoded WAV: 16-bit PCM, 44.1 kHz, stereo.
inline constexpr int kWavSampleRate = 44100;
inline constexpr int kWavChannels = 2;

// 16-bit PCM WAV, 44.1 kHz stereo whatever the source's rate and channels
// (ffmpeg_wav_writer.cpp).
bool decodeToWav(FfmpegSource& source, const std::string& output,
                 const MediaCodec::Progress& progress, std::string& why);

// AAC at a constant `kbps` in an .m4a file of the player's own layout, with
// `details` in its metadata, encoded in segments on several cores as `split`
// says when the source allows (ffmpeg_aac.cpp).
bool encodeAac(FfmpegSource& source, const std::string& output, int kbps,
               const EncodeDetails& details, const EncodeSplit& split,
               const MediaCodec::Progress& progress, std::string& why);

// MP3 (LAME) at a constant `kbps` with an ID3v2.3 tag and an Info frame
// (ffmpeg_mp3.cpp).
bool encodeMp3(FfmpegSource& source, const std::string& output, int kbps,
               const EncodeDetails& details, const MediaCodec::Progress& progress,
               std::string& why);

}  // namespace mediahost
