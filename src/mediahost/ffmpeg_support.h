#pragma once

#include "mediahost/internal.h"

// What every FFmpeg user of the host shares: owning pointers that free
// FFmpeg's objects, error texts, and opening a file's audio stream.

#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace mediahost {

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FifoCloser {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using SwrPtr = std::unique_ptr<SwrContext, SwrCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoCloser>;

// FFmpeg's text for an error code.
std::string averr(int code);

// Opens a file and finds its best audio stream and that stream's decoder
// (not opened yet). false with `why`: no such or an empty file, not media,
// damaged, no audio, no decoder, or audio of unknown rate or channels.
bool openAudioStream(const std::string& path, FormatPtr& format, int& streamIndex,
                     const AVCodec*& decoder, std::string& why);

// The input side of a resampler: what frames came in with so far.
struct ResamplerInput {
    AVChannelLayout layout{};
    int format = -1;
    int rate = 0;
    ~ResamplerInput() { av_channel_layout_uninit(&layout); }
};

// (Re)makes `swr` for frames like `frame` (an unspecified channel layout
// counts as the default for its channel count) when their format, rate or
// layout differ from `input`'s, or when there is no resampler yet. 0 when
// nothing changed, 1 when a new one was made, an FFmpeg error code (and no
// resampler) when it cannot be made. `drainOld` runs first when a resampler
// that may still hold samples is about to be replaced.
int updateResampler(SwrPtr& swr, ResamplerInput& input, const AVFrame* frame,
                    AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate,
                    const std::function<void()>& drainOld = nullptr);

}  // namespace mediahost
