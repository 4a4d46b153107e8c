// AAC encodes split over several encoders at once, judged against the same
// encode in one piece: a drum hit on every cut, decoded by ffmpeg, must come
// back as close to the source as the one-piece encode brings it; the files
// read alike and keep the rate. Also how songs are cut into segments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mediahost/codec_tools.h"
#include "mediahost/encode_segments.h"
#include "mediahost/ffmpeg_codec.h"
#include "support/wav_writer.h"

using namespace codectest;
using mediahost::EncodeSegment;
using mediahost::EncodeSplit;

namespace {

constexpr int kRate = 44100;
constexpr int kFrame = 1024;

// Interleaved 16-bit samples.
struct Pcm {
    int channels = 2;
    std::vector<int16_t> samples;
    int64_t frames() const { return static_cast<int64_t>(samples.size()) / channels; }
};

// A chord with a slow vibrato, some noise and a drum hit (a falling thump
// and a noise burst) starting at each of `hits`.
Pcm musicLike(int64_t frames, int channels, const std::vector<int64_t>& hits) {
    Pcm pcm;
    pcm.channels = channels;
    pcm.samples.resize(static_cast<size_t>(frames * channels));
    uint32_t noise = 12345;
    auto random = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double>(noise >> 8) / (1 << 24) - 0.5;
    };
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double drum = 0;
        for (int64_t hit : hits) {
            if (i < hit || i >= hit + kRate / 4)
                continue;
            const double since = static_cast<double>(i - hit) / kRate;
            drum += 0.5 * std::exp(-since * 25) * std::sin(2 * M_PI * (90 - 120 * since) * since) +
                    0.3 * std::exp(-since * 60) * random();
        }
        for (int c = 0; c < channels; ++c) {
            const double vibrato = 0.002 * std::sin(2 * M_PI * 5 * t);
            double v = 0.12 * std::sin(2 * M_PI * 220 * t * (1 + vibrato) + c) +
                       0.1 * std::sin(2 * M_PI * 277.2 * t + 2 * c) +
                       0.08 * std::sin(2 * M_PI * 329.6 * t) + 0.02 * random() + drum;
            pcm.samples[static_cast<size_t>(i * channels + c)] =
                static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        }
    }
    return pcm;
}

void writeWav(const std::string& path, const Pcm& pcm) {
    ASSERT_TRUE(testkit::writeWav(path, pcm.samples, kRate, static_cast<uint16_t>(pcm.channels)))
        << path;
}

Pcm decoded(const std::string& path, int channels) {
    const ToolRun r = run("ffmpeg -nostdin -v error -i " + quote(path) + " -f s16le -ac " +
                          std::to_string(channels) + " - 2>/dev/null");
    Pcm pcm;
    pcm.channels = channels;
    pcm.samples.resize(r.out.size() / 2);
    std::memcpy(pcm.samples.data(), r.out.data(), pcm.samples.size() * 2);
    return pcm;
}

struct Difference {
    double rms = 0, peak = 0;
};

// The difference to the source over [from, to) of every channel.
Difference differenceTo(const Pcm& source, const Pcm& decoded, int64_t from, int64_t to) {
    Difference d;
    double sum = 0;
    int64_t n = 0;
    to = std::min({to, source.frames(), decoded.frames()});
    for (int64_t i = std::max<int64_t>(from, 0) * source.channels; i < to * source.channels;
         ++i, ++n) {
        const double e =
            decoded.samples[static_cast<size_t>(i)] - source.samples[static_cast<size_t>(i)];
        sum += e * e;
        d.peak = std::max(d.peak, std::abs(e));
    }
    d.rms = n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0;
    return d;
}

std::string encode(const std::string& wav, const std::string& out, const EncodeSplit& split) {
    FfmpegCodec codec(256, 160);
    codec.setEncodeSplit(split);
    std::string why;
    return codec.convert(wav, out, "AAC Encoder", nullptr, why) ? "" : why;
}

// The cuts a split into `segments` makes in `frames` source samples, as
// source samples: the encoder's one-frame delay puts output frame g at
// source sample (g - 1) * 1024.
std::vector<int64_t> cutsOf(int64_t frames, const EncodeSplit& split) {
    std::vector<int64_t> cuts;
    for (const EncodeSegment& s : mediahost::planEncodeSegments(
             frames / kFrame, split.segments, mediahost::shortestEncodeSegment(split)))
        if (s.firstFrame > 0)
            cuts.push_back((s.firstFrame - 1) * kFrame);
    return cuts;
}

// The bytes a constant 256 kbps allows up to the end of frame `index`.
double allowedBytes(size_t index) {
    return 256000.0 * kFrame * static_cast<double>(index + 1) / kRate / 8;
}

// How far the running total of the frames runs ahead of the rate at most.
double mostAhead(const std::vector<int>& sizes) {
    double total = 0, most = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        total += sizes[i];
        most = std::max(most, total - allowedBytes(i));
    }
    return most;
}

struct SeamCase {
    int channels;
    int segments;
    int rollFrames;  // pre- and post-roll; 0: the default
    bool clean;      // whether the cuts must be as clean as no cut
};

class SegmentedAac : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SegmentedAac, CutsSoundAsTheOnePieceEncodeAndTheFileReadsAlike) {
    const SeamCase c = GetParam();
    ScratchDir dir;
    const int64_t frames = 12 * kRate + 517;
    EncodeSplit split;
    split.segments = c.segments;
    if (c.rollFrames > 0)
        split.preRollFrames = split.postRollFrames = c.rollFrames;
    const std::vector<int64_t> cuts = cutsOf(frames, split);
    ASSERT_EQ(cuts.size(), static_cast<size_t>(c.segments - 1));
    // A drum hit just before each cut: its attack in the last frame of one
    // encoder, its decay in the first frames of the next.
    std::vector<int64_t> hits;
    for (int64_t cut : cuts)
        hits.push_back(cut - 300);
    const Pcm source = musicLike(frames, c.channels, hits);
    const std::string wav = dir.file("in.wav");
    writeWav(wav, source);
    const std::string whole = dir.file("whole.m4a"), parts = dir.file("parts.m4a");
    ASSERT_EQ(encode(wav, whole, EncodeSplit{1, 0, 0}), "");
    ASSERT_EQ(encode(wav, parts, split), "");

    const Pcm one = decoded(whole, c.channels), joined = decoded(parts, c.channels);
    EXPECT_EQ(joined.frames(), one.frames());
    EXPECT_GE(joined.frames(), frames);
    for (int64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Difference base = differenceTo(source, one, cut - 3 * kFrame, cut + 3 * kFrame);
        const Difference got = differenceTo(source, joined, cut - 3 * kFrame, cut + 3 * kFrame);
        if (c.clean) {
            EXPECT_LE(got.rms, base.rms * 1.1 + 1) << "one piece: " << base.rms;
            EXPECT_LE(got.peak, base.peak * 1.25 + 4) << "one piece: " << base.peak;
        } else {
            EXPECT_GT(got.rms, base.rms * 1.5) << "one piece: " << base.rms;
        }
    }
    if (!c.clean)
        return;

    // ffprobe reads the joined file as the one-piece file, and it keeps the
    // rate as the one-piece file does: the running total never falls behind
    // it and runs ahead no further than the decoder's buffer (768 bytes a
    // channel) or, where the encoder's frames overran it, than the one-piece
    // file's frames did (within a few bytes of the codec's own variation).
    std::vector<int> sizes, oneSizes;
    std::map<std::string, std::string> info = probe(parts, &sizes),
                                       oneInfo = probe(whole, &oneSizes);
    for (const char* key :
         {"codec_name", "sample_rate", "channels", "duration", "nb_frames", "format_name"})
        EXPECT_EQ(info[key], oneInfo[key]) << key;
    EXPECT_NEAR(std::atof(info["bit_rate"].c_str()), std::atof(oneInfo["bit_rate"].c_str()), 256);
    EXPECT_EQ(decodeComplaints(parts, nullptr, c.channels), "");
    const double ahead = std::max(768.0 * c.channels, mostAhead(oneSizes)) + 32;
    EXPECT_LE(mostAhead(sizes), ahead);
    double total = 0;
    for (size_t i = 0; i + 1 < sizes.size(); ++i) {
        total += sizes[i];
        ASSERT_GE(total + 1, allowedBytes(i)) << "frame " << i;
    }
}

// Two to four segments in mono and stereo at the default roll; a roll of one
// frame leaves the fresh encoders' first frames audibly worse, which the
// comparison must see.
INSTANTIATE_TEST_SUITE_P(Seams, SegmentedAac,
                         ::testing::Values(SeamCase{1, 2, 0, true}, SeamCase{1, 3, 0, true},
                                           SeamCase{1, 4, 0, true}, SeamCase{2, 2, 0, true},
                                           SeamCase{2, 3, 0, true}, SeamCase{2, 4, 0, true},
                                           SeamCase{1, 4, 1, false}, SeamCase{2, 4, 1, false}));

// A 30-second song in three segments: the progress rises to 100 once, as in
// one piece, and answering false stops every encoder and leaves no file.
TEST(SegmentedAacRun, ReportsRisingProgressAndStopsWhenAsked) {
    ScratchDir dir;
    const std::string wav = dir.file("in.wav");
    writeWav(wav, musicLike(30 * kRate, 2, {5 * kRate}));
    FfmpegCodec codec(256, 160);
    codec.setEncodeSplit(EncodeSplit{3, 64, 4});
    ProgressLog progress;
    std::string why;
    ASSERT_TRUE(codec.convert(wav, dir.file("out.m4a"), "AAC Encoder", progress.recorder(), why))
        << why;
    progress.expectRisingToCompletion();

    for (int stopAt : {1, 3, 8}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        const std::string stopped = dir.file("stopped.m4a");
        EXPECT_FALSE(codec.convert(
            wav, stopped, "AAC Encoder", [&](int32_t, int32_t) { return ++calls < stopAt; }, why));
        EXPECT_EQ(why, "cancelled");
        EXPECT_EQ(calls, stopAt);
        EXPECT_FALSE(std::filesystem::exists(stopped));
    }
}

// A WAV whose header promises twice the audio it holds: the segments past
// its end find nothing, and the file ends where the audio ends, as in one
// piece.
TEST(SegmentedAacRun, EndsWhereTheAudioEndsWhenTheHeaderPromisesMore) {
    ScratchDir dir;
    const std::string wav = dir.file("short.wav");
    writeWav(wav, musicLike(12 * kRate + 100, 2, {}));
    std::vector<uint8_t> bytes = readBytes(wav);
    const uint32_t claimed = static_cast<uint32_t>((bytes.size() - 44) * 2);
    for (int i = 0; i < 4; ++i)
        bytes[40 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    writeBytes(wav, std::string(bytes.begin(), bytes.end()));
    const std::string whole = dir.file("whole.m4a");
    ASSERT_EQ(encode(wav, whole, EncodeSplit{1, 0, 0}), "");
    for (int segments : {2, 4}) {
        SCOPED_TRACE(segments);
        const std::string parts = dir.file("parts" + std::to_string(segments) + ".m4a");
        ASSERT_EQ(encode(wav, parts, EncodeSplit{segments, 64, 4}), "");
        int64_t oneFrames = 0, partFrames = 0;
        EXPECT_EQ(decodeComplaints(whole, &oneFrames), "");
        EXPECT_EQ(decodeComplaints(parts, &partFrames), "");
        EXPECT_EQ(partFrames, oneFrames);
        EXPECT_EQ(probe(parts)["duration"], probe(whole)["duration"]);
    }
}

TEST(EncodeSegments, CountFollowsTheCoresAndTheLength) {
    struct Case {
        double seconds;
        int asked;
        unsigned cores;
        int expected;
    } cases[] = {
        {240, 0, 2, 2}, {240, 0, 16, 8}, {240, 0, 0, 1},  {19.9, 0, 8, 1},
        {20, 0, 8, 8},  {5, 3, 2, 3},    {240, 12, 2, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mediahost::encodeSegmentCount(c.seconds, c.asked, c.cores), c.expected)
            << c.seconds << " s, asked " << c.asked << ", " << c.cores << " cores";
}

TEST(EncodeSegments, PlanCoversEveryFrameOnceInNearlyEqualPieces) {
    struct Case {
        int64_t frames;
        int count;
        int64_t shortest;
        size_t pieces;
    } cases[] = {
        {10335, 2, 512, 2}, {10335, 8, 512, 8}, {861, 8, 512, 1},
        {1100, 8, 512, 2},  {7, 3, 0, 3},       {100, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames in " + std::to_string(c.count));
        const std::vector<EncodeSegment> plan =
            mediahost::planEncodeSegments(c.frames, c.count, c.shortest);
        ASSERT_EQ(plan.size(), c.pieces);
        EXPECT_EQ(plan.front().firstFrame, 0);
        EXPECT_EQ(plan.back().endFrame, -1);
        for (size_t k = 0; k + 1 < plan.size(); ++k) {
            EXPECT_EQ(plan[k].endFrame, plan[k + 1].firstFrame);
            const int64_t length = plan[k].endFrame - plan[k].firstFrame;
            EXPECT_GE(length, c.frames / static_cast<int64_t>(c.pieces));
            EXPECT_LE(length, c.frames / static_cast<int64_t>(c.pieces) + 1);
        }
    }
}

}  // namespace
