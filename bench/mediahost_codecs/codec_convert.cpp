// Converts one file with the media host's FFmpeg codec, as a conversion of
// the host does: codec_convert INPUT OUTPUT "WAV Encoder"|"AAC Encoder"|"MP3 Encoder"
// [AAC_KBPS [MP3_KBPS]]. Prints nothing on success. The environment variable
// SEGMENTS forces the number of segments an AAC encode is split into (1: in
// one piece); without it the codec picks one per core.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mediahost/ffmpeg_codec.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT ENCODER [AAC_KBPS [MP3_KBPS]]\n", argv[0]);
        return 2;
    }
    const int aac = argc > 4 ? std::atoi(argv[4]) : 256;
    const int mp3 = argc > 5 ? std::atoi(argv[5]) : 160;
    FfmpegCodec codec(aac, mp3);
    if (const char* segments = std::getenv("SEGMENTS")) {
        mediahost::EncodeSplit split;
        split.segments = std::atoi(segments);
        codec.setEncodeSplit(split);
    }
    std::string why;
    if (!codec.convert(argv[1], argv[2], argv[3], nullptr, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    return 0;
}
