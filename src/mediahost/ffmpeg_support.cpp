/*
 * Shared FFmpeg helpers turn error codes into text, open a file's best audio stream, and keep a
 * resampler matched to the incoming frames. openAudioStream hands the open container to `format`
 * as soon as it opens, so any later failing step still closes it. updateResampler compares each
 * frame's format, rate and layout with what ResamplerInput recorded. It rebuilds the resampler
 * only on a change, or when there is none, and then records the new input.
 */
#include "mediahost/ffmpeg_support.h"
#include "mediahost/host_paths.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <sys/stat.h>

namespace mediahost {

std::string averr(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool openAudioStream(const std::string& path, FormatPtr& format, int& streamIndex,
                     const AVCodec*& decoder, std::string& why) {
    if (!isMediaFile(path, why))
        return false;
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        why = "not a media file FFmpeg can read (" + averr(rc) + "): " + path;
        return false;
    }
    format.reset(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) {
        why = "damaged media file (" + averr(rc) + "): " + path;
        return false;
    }
    decoder = nullptr;
    // One call finds both the best audio stream and its decoder. A negative index is an FFmpeg
    // error code, and it is AVERROR_DECODER_NOT_FOUND when the stream exists but nothing decodes
    // it.
    streamIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr) {
        why = streamIndex == AVERROR_DECODER_NOT_FOUND ? "no decoder for the audio in " + path
                                                       : "no audio in " + path;
        return false;
    }
    const AVCodecParameters* par = raw->streams[streamIndex]->codecpar;
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) {
        why = "audio of unknown rate or channel count in " + path;
        return false;
    }
    return true;
}

int updateResampler(SwrPtr& swr, ResamplerInput& input, const AVFrame* frame,
                    AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate,
                    const std::function<void()>& drainOld) {
    AVChannelLayout in{};
    // An unspecified order becomes the default layout for its channel count, so such frames
    // compare and resample like native ones.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &frame->ch_layout);
    if (swr && frame->format == input.format && frame->sample_rate == input.rate &&
        av_channel_layout_compare(&in, &input.layout) == 0) {
        av_channel_layout_uninit(&in);
        return 0;
    }
    if (swr && drainOld)
        drainOld();
    // The old layout is freed before `in` takes its place, so each layout is freed once.
    av_channel_layout_uninit(&input.layout);
    input.layout = in;
    input.format = frame->format;
    input.rate = frame->sample_rate;
    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &outLayout, outFormat, outRate, &input.layout,
                                 static_cast<AVSampleFormat>(input.format), input.rate, 0, nullptr);
    swr.reset(raw);
    if (rc >= 0 && input.rate != outRate) {
        // A long windowed-sinc filter with a fine phase table: the rate
        // change stays clean up to near the new Nyquist frequency.
        av_opt_set_int(raw, "filter_size", 64, 0);
        av_opt_set_int(raw, "phase_shift", 10, 0);
        av_opt_set_int(raw, "linear_interp", 1, 0);
        av_opt_set_double(raw, "cutoff", 0.97, 0);
    }
    if (rc >= 0)
        rc = swr_init(raw);
    // On any failure swr is left empty, so the next frame tries again from scratch.
    if (rc < 0) {
        swr.reset();
        return rc;
    }
    return 1;
}

}  // namespace mediahost
