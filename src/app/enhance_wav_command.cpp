/*
 * Runs one enhancement pass over a WAV file from the command line. enhanceWavParse turns the
 * arguments into EnhanceWavOptions, refusing unknown options, levels outside 0..1 and any number
 * of paths other than two. enhanceWavRun hands those levels to a processWav context, checks that
 * the input is a regular file, and lets the pass write into a mkstemp file in the output's folder.
 * That file is renamed over the output only when the pass returns OKAY and reports the format as
 * supported; on every other path it is removed. Failure messages come from the last trace line the
 * pass left in a CaptureLog, with a plain reason added by hintFor.
 */
#include "app/enhance_wav_command.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "audio/process_wav.h"
#include "audio/wav_file.h"
#include "platform/status.h"
#include "platform/trace_log.h"

namespace {

// Keeps the pass's trace lines; the last one names the reason of a failure.
class CaptureLog : public CSlout {
  public:
    // Both write entry points keep every line and ignore the level, so lines.back() is the pass's
    // latest report whichever entry point it used.
    int WriteLine(int, const std::string& text) override {
        lines.push_back(text);
        return 0;
    }
    int WriteLineW(int, const std::string& text) override {
        lines.push_back(text);
        return 0;
    }
    std::vector<std::string> lines;
};

// Accepts only a whole string that is a finite number in 0..1. "0.5" passes; "0.5x" stops early
// and fails the *end test; "2" fails the range; "nan" and "inf" fail isfinite; an empty string
// fails before strtod runs. out is written only on success, so a refused value leaves the default
// in place.
bool parseLevel(const std::string& text, float& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // errno is cleared first so that an ERANGE left over from an earlier call is not read as
    // coming from this strtod.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    if (v < 0.0 || v > 1.0)
        return false;
    out = static_cast<float>(v);
    return true;
}

// Fills a printf pattern with up to two strings. b defaults to empty so patterns with one %s work
// too. snprintf cuts text longer than the 1200-byte buffer instead of writing past it.
std::string format(const char* fmt, const std::string& a, const std::string& b = "") {
    char line[1200];
    std::snprintf(line, sizeof line, fmt, a.c_str(), b.c_str());
    return line;
}

// What the input holds, for the unsupported-format message.
std::string describeInput(const std::string& path) {
    // The file is opened only to read its header. A failed open or a missing format both give the
    // generic phrase.
    CWave wave;
    if (wave.Open(path.c_str(), nullptr, CWave::kModeRead) != S_OK || wave.Format() == nullptr)
        return "not a readable WAV file";
    const WaveFormat& f = *wave.Format();
    char text[200];
    // For example, a 24-bit stereo file at 44100 Hz reads "24-bit, 2 channels, 44100 Hz (izel
    // enhances ...)". With one channel the plural "s" is dropped.
    std::snprintf(text, sizeof text,
                  "%u-bit, %u channel%s, %u Hz (izel enhances 16-bit mono or stereo WAV files)",
                  static_cast<unsigned>(f.bitsPerSample), static_cast<unsigned>(f.channels),
                  f.channels == 1 ? "" : "s", static_cast<unsigned>(f.samplesPerSec));
    return text;
}

// A new, empty file beside `output`, named after it.
bool makeTempBeside(const std::string& output, std::string& temp) {
    // The temporary file goes in the output's own folder so that the final rename stays on one
    // file system. A bare name such as "out.wav" has an empty parent, so the pattern becomes
    // "./.out.wav.izel-XXXXXX"; the leading dot hides the file from plain listings.
    const std::filesystem::path out(output);
    std::filesystem::path folder = out.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + out.filename().string() + ".izel-XXXXXX")).string();
    // mkstemp overwrites the X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    // temp receives the name as mkstemp completed it. The empty file stays on disk for the pass to
    // write into, and the caller must remove it on failure.
    temp = buf.data();
    return true;
}

// A plain word for the numbered failure points of the pass.
std::string hintFor(const std::string& line) {
    // Only the end of the line is matched. A trace line ending in "[processWavProcess][5]" comes
    // back with "(the sample rate is outside 16000..192000 Hz)" appended. A line with no listed
    // point comes back unchanged, and several points share one text.
    struct Hint {
        const char* point;
        const char* text;
    } const hints[] = {
        {"[processWavProcess][2]", "the input cannot be opened as a WAV file"},
        {"[processWavProcess][5]", "the sample rate is outside 16000..192000 Hz"},
        {"[processWavProcess][6]", "the output cannot be created"},
        {"[processWavProcess][7]", "the input holds fewer samples than its header says"},
        {"[processWavProcess][8]", "the input holds fewer samples than its header says"},
        {"[processWavProcess][10]", "the input holds fewer samples than its header says"},
        {"[processWavProcess][13]", "the input holds fewer samples than its header says"},
        {"[processWavProcess][12]", "the output cannot be written (is the disk full?)"},
        {"[processWavProcess][15]", "the output cannot be written (is the disk full?)"},
        {"[processWavProcess][17]", "the output cannot be written (is the disk full?)"},
    };
    for (const Hint& h : hints) {
        const std::string point = h.point;
        // The size test comes first because compare throws out_of_range when its start position is
        // past the end of a shorter line.
        if (line.size() >= point.size() &&
            line.compare(line.size() - point.size(), point.size(), point) == 0)
            return line + " (" + h.text + ")";
    }
    return line;
}

}  // namespace

// The defaults shown here match the initializers of EnhanceWavOptions; change both together.
const char* enhanceWavUsage() {
    return "usage: izel enhance-wav IN.wav OUT.wav [options]\n"
           "  --gain G            maximizer gain, 0..1 (default 0.3)\n"
           "  --ambience A        plate reverb amount, 0..1 (default 0.4)\n"
           "  --exciter E         harmonic exciter amount, 0..1 (default 0.4)\n"
           "  --bass B            90 Hz bass bell, 0..1 (default 0.53)\n"
           "  --width W           stereo width, 0..1 (default 0)\n"
           "  --no-level-analysis skip the loudness pre-scan\n"
           "  --encoder-headroom  keep the true peak under -1.7 dBTP (room for a lossy encode)\n";
}

// Reads the arguments in one pass. "-h" or "--help" anywhere returns at once with help set, and
// the arguments after it are not read. Level options take "--gain=0.5" or "--gain 0.5". Anything
// that does not start with "--" and have more characters after it, "--" alone and "-x" included,
// is taken as a path.
int enhanceWavParse(const std::vector<std::string>& args, EnhanceWavOptions& options,
                    std::string& message) {
    // Each option name points straight at its field in options, so parseLevel stores the value
    // where it belongs.
    struct Level {
        const char* name;
        float* value;
    } const levels[] = {{"--gain", &options.gain},
                        {"--ambience", &options.ambience},
                        {"--exciter", &options.exciter},
                        {"--bass", &options.bass},
                        {"--width", &options.width}};
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return kEnhanceWavOk;
        }
        if (arg == "--no-level-analysis") {
            options.levelAnalysis = false;
            continue;
        }
        if (arg == "--encoder-headroom") {
            options.encoderHeadroom = true;
            continue;
        }
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const size_t eq = arg.find('=');
            const std::string name = arg.substr(0, eq);
            const Level* level = nullptr;
            for (const Level& l : levels) {
                if (name == l.name)
                    level = &l;
            }
            if (level == nullptr) {
                message = format("unknown option %s", arg);
                return kEnhanceWavUsage;
            }
            std::string value;
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The following argument is used as the value even when it looks like an option:
                // "--gain --bass" fails parseLevel on "--bass".
                value = args[++i];
            } else {
                message = format("%s needs a value between 0 and 1", name);
                return kEnhanceWavUsage;
            }
            if (!parseLevel(value, *level->value)) {
                message = format("%s must be a number between 0 and 1, not \"%s\"", name, value);
                return kEnhanceWavUsage;
            }
            continue;
        }
        paths.push_back(arg);
    }
    // With three or more paths, the message names the third; with fewer than two, it gives the
    // generic text.
    if (paths.size() != 2) {
        message = paths.size() < 2 ? "an input and an output WAV file are needed"
                                   : format("unexpected argument %s", paths[2]);
        return kEnhanceWavUsage;
    }
    options.input = paths[0];
    options.output = paths[1];
    return kEnhanceWavOk;
}

// The settings are handed over before any file is looked at, so refused levels fail the run
// without creating or touching a file.
int enhanceWavRun(const EnhanceWavOptions& options, std::string& message) {
    CaptureLog log;
    std::unique_ptr<processWavContext> ctx;
    // The trace flag on: every failure, the refused sample rate included,
    // leaves its line.
    if (processWavCreate(ctx, &log, 1) != OKAY ||
        processWavSetLevels(ctx.get(), options.gain, options.ambience, options.exciter,
                            options.bass, options.width) != OKAY ||
        processWavSetEncoderHeadroom(ctx.get(), options.encoderHeadroom ? 1 : 0) != OKAY) {
        message = "the enhancement settings were refused";
        return kEnhanceWavFailed;
    }

    // Only a regular file is read: a FIFO or a device would block or never end.
    struct stat input {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(options.input.c_str(), &input) != 0) {
        message = std::strerror(errno);
        return kEnhanceWavFailed;
    }
    if (!S_ISREG(input.st_mode)) {
        message = "not a regular file";
        return kEnhanceWavFailed;
    }

    std::string temp;
    if (!makeTempBeside(options.output, temp)) {
        message =
            format("cannot create a file beside %s: %s", options.output, std::strerror(errno));
        return kEnhanceWavFailed;
    }

    int unsupported = 0;
    // The pass can return OKAY and still set unsupported. That case gets its own status,
    // kEnhanceWavUnsupported.
    const int result = processWavProcess(ctx.get(), options.input.c_str(), temp.c_str(),
                                         options.levelAnalysis ? 1 : 0, &unsupported);
    std::error_code ec;
    if (result != OKAY || unsupported != 0) {
        std::filesystem::remove(temp, ec);
        // result being OKAY here means only the format was declined. describeInput reads the
        // input's header again to say what it holds.
        if (result == OKAY) {
            message = "unsupported format: " + describeInput(options.input);
            return kEnhanceWavUnsupported;
        }
        message = log.lines.empty() ? std::string("the enhancement pass failed")
                                    : hintFor(log.lines.back());
        return kEnhanceWavFailed;
    }

    // The error_code form does not throw, and on POSIX the rename replaces an existing output in
    // one step.
    std::filesystem::rename(temp, options.output, ec);
    if (ec) {
        // The reason is copied first because the remove below reuses ec and would overwrite it.
        const std::string reason = ec.message();
        std::filesystem::remove(temp, ec);
        message = format("cannot rename the result to %s: %s", options.output, reason);
        return kEnhanceWavFailed;
    }
    // Cleared so that a caller sees an empty message after success.
    message.clear();
    return kEnhanceWavOk;
}
