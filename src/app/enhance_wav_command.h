#pragma once

#include <string>
#include <vector>

// The `izel enhance-wav IN.wav OUT.wav [options]` command: one enhancement
// pass over a single WAV file with the engine's levels as defaults.
struct EnhanceWavOptions {
    std::string input;
    std::string output;
    float gain = 0.3f;
    float ambience = 0.4f;
    float exciter = 0.4f;
    float bass = 0.53f;
    float width = 0.0f;
    bool levelAnalysis = true;
    // The true-peak ceiling a lossy encode needs; off: a WAV is not encoded.
    bool encoderHeadroom = false;
    bool help = false;
};

// Exit statuses of the command.
inline constexpr int kEnhanceWavOk = 0;
inline constexpr int kEnhanceWavFailed = 1;
inline constexpr int kEnhanceWavUsage = 2;
inline constexpr int kEnhanceWavUnsupported = 3;

// The usage text, one option per line.
const char* enhanceWavUsage();

// Reads the arguments that follow "enhance-wav". Answers kEnhanceWavOk or
// kEnhanceWavUsage with `message` saying what is wrong.
int enhanceWavParse(const std::vector<std::string>& args, EnhanceWavOptions& options,
                    std::string& message);

// Runs the pass into a temporary file beside the output and renames it to
// the output on success; on any other outcome no file is left at, or beside,
// the output and an existing output stays as it was. Answers kEnhanceWavOk,
// kEnhanceWavFailed (message: the pass's reason) or kEnhanceWavUnsupported
// (message: "unsupported format: ...").
int enhanceWavRun(const EnhanceWavOptions& options, std::string& message);
