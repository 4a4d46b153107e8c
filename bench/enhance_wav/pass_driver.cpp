// The enhancement pass alone (no Qt, no media host): the WAV pass of
// src/audio with the default levels and the loudness pre-scan, as
// `izel enhance-wav` runs it. Small enough to run under valgrind.
//
// Usage: pass_driver [--encoder-headroom] IN.wav OUT.wav
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/process_wav.h"
#include "platform/status.h"

int main(int argc, char** argv) {
    const bool headroom = argc == 4 && std::strcmp(argv[1], "--encoder-headroom") == 0;
    if (argc != 3 && !headroom) {
        std::fprintf(stderr, "usage: %s [--encoder-headroom] IN.wav OUT.wav\n", argv[0]);
        return 2;
    }
    argv += headroom ? 1 : 0;
    std::unique_ptr<processWavContext> ctx;
    if (processWavCreate(ctx, nullptr, 0) != OKAY ||
        processWavSetEncoderHeadroom(ctx.get(), headroom ? 1 : 0) != OKAY) {
        return 1;
    }
    int unsupported = 0;
    const int result = processWavProcess(ctx.get(), argv[1], argv[2], 1, &unsupported);
    if (result != OKAY || unsupported != 0) {
        std::fprintf(stderr, "%s: the pass failed\n", argv[1]);
        return 1;
    }
    return 0;
}
