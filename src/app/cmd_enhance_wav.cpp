// izel enhance-wav IN.wav OUT.wav [options]: enhances one WAV file.
#include <cstdio>

#include "app/commands.h"
#include "app/enhance_wav_command.h"

int cmdEnhanceWav(const std::vector<std::string>& args) {
    EnhanceWavOptions options;
    std::string message;
    // A parse failure prints the parser's message followed by the whole usage text, and exits with
    // the usage status.
    if (enhanceWavParse(args, options, message) != kEnhanceWavOk) {
        std::fprintf(stderr, "izel enhance-wav: %s\n%s", message.c_str(), enhanceWavUsage());
        return kEnhanceWavUsage;
    }
    // Help is honoured only after the arguments parse, and it goes to standard output with a
    // success status.
    if (options.help) {
        std::printf("%s", enhanceWavUsage());
        return kEnhanceWavOk;
    }
    const int status = enhanceWavRun(options, message);
    // An unsupported input is reported without the word "failed". Either way, the run's own status
    // becomes the exit status.
    if (status == kEnhanceWavUnsupported)
        std::fprintf(stderr, "izel enhance-wav: %s: %s\n", options.input.c_str(), message.c_str());
    else if (status != kEnhanceWavOk)
        std::fprintf(stderr, "izel enhance-wav: %s: failed: %s\n", options.input.c_str(),
                     message.c_str());
    return status;
}
