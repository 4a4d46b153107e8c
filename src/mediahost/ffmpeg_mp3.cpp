// The MP3 back end of the FFmpeg codec: LAME at a constant bit rate through
// FFmpeg's MP3 writer, with an ID3v2.3 tag and an Info frame.

#include <memory>

#include "mediahost/ffmpeg_back_ends.h"
#include "mediahost/ffmpeg_codec.h"
#include "mediahost/ffmpeg_encoder_feed.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace mediahost {

bool encodeMp3(FfmpegSource& source, const std::string& output, int kbps,
               const EncodeDetails& details, const MediaCodec::Progress& progress,
               std::string& why) {
    EncoderFeed feed;
    // The rate is capped at 48000; higher source rates fall back to 48000 or 44100 by the feed's
    // rule. No global header is requested.
    if (!feed.open("libmp3lame", source, kbps, 48000, false, why))
        return false;
    AVCodecContext* enc = feed.encoder();
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "mp3", output.c_str());
    if (rc < 0 || raw == nullptr) {
        why = "FFmpeg has no MP3 writer (" + averr(rc) + ")";
        return false;
    }
    // Closes the file if it was opened and frees the context on every return below.
    struct OutputCloser {
        void operator()(AVFormatContext* f) const {
            if (f->pb != nullptr)
                avio_closep(&f->pb);
            avformat_free_context(f);
        }
    };
    std::unique_ptr<AVFormatContext, OutputCloser> out(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, enc) < 0) {
        why = "out of memory";
        return false;
    }
    // The writer may change the stream's time base when the header is written, so the sink
    // rescales each packet from the encoder's time base.
    stream->time_base = enc->time_base;
    rc = avio_open(&raw->pb, output.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        why = "cannot write " + output + " (" + averr(rc) + ")";
        return false;
    }
    // Asks the MP3 writer for an ID3v2.3 tag and an Info frame, with 2048 bytes of padding
    // reserved after the tag.
    av_opt_set_int(raw->priv_data, "id3v2_version", 3, 0);
    av_opt_set_int(raw->priv_data, "write_xing", 1, 0);
    raw->metadata_header_padding = 2048;
    // Empty values are left out of the tag; a missing name is written as "Untitled".
    auto set = [&](const char* key, const std::string& value) {
        if (!value.empty())
            av_dict_set(&raw->metadata, key, value.c_str(), 0);
    };
    set("title", details.name.empty() ? std::string("Untitled") : details.name);
    set("artist", details.artist);
    set("album", details.album);
    set("album_artist", details.albumArtist);
    set("composer", details.composer);
    set("genre", details.genre);
    set("date", details.year);
    // Track 3 of 12 gives "3/12" and a count of 0 gives "3". A number of 0 or less gives an empty
    // string, so that tag is skipped.
    auto pair = [](int number, int count) {
        if (number <= 0)
            return std::string();
        return count > 0 ? std::to_string(number) + "/" + std::to_string(count)
                         : std::to_string(number);
    };
    set("track", pair(details.trackNumber, details.trackCount));
    set("disc", pair(details.discNumber, details.discCount));
    // The encoder text must be set after avformat_init_output, because initialising the output
    // writes the library's own "encoder" entry.
    rc = avformat_init_output(raw, nullptr);
    if (rc >= 0) {
        // Our own name in TSSE in place of the library's.
        av_dict_set(&raw->metadata, "encoder", ffmpegCodecEncoderText("MP3", kbps).c_str(), 0);
        rc = avformat_write_header(raw, nullptr);
    }
    if (rc < 0) {
        why = "cannot start the MP3 file (" + averr(rc) + ")";
        return false;
    }
    const auto sink = [&](AVPacket* packet, std::string& error) {
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
        // Packets go straight to the writer without interleaving, as there is only one stream.
        const int r = av_write_frame(raw, packet);
        if (r < 0) {
            error = "write error (" + averr(r) + ")";
            return false;
        }
        return true;
    };
    bool ok = encodeAll(source, feed, sink, progress, why);
    if (ok) {
        // The trailer is written only after a complete encode; it is where the writer fills in the
        // Info frame.
        rc = av_write_trailer(raw);
        if (rc < 0) {
            why = "cannot finish the MP3 file (" + averr(rc) + ")";
            ok = false;
        }
    }
    // Flushing brings out buffered write errors that no earlier call reported. An earlier failure
    // keeps its own reason in `why`.
    if (raw->pb != nullptr) {
        avio_flush(raw->pb);
        if (raw->pb->error < 0 && ok) {
            why = "write error (" + averr(raw->pb->error) + ")";
            ok = false;
        }
    }
    return ok;
}

}  // namespace mediahost
