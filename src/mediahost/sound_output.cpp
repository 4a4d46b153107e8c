// The player's sound through PortAudio: the stream's callback pulls from a
// SoundPipeline; everything else (opening, stopping, asking) happens on the
// caller's thread under one lock per output.

#include "mediahost/sound_output.h"

#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "mediahost/sound_decoder.h"

namespace mediahost {
namespace {

// PortAudio's calls are not meant to run at once from several threads, and
// the stderr redirection below must not interleave either: both go under this.
std::mutex& portAudioMutex() {
    static std::mutex* m = new std::mutex;  // never destroyed: no shutdown-order trouble
    return *m;
}

// libasound (and JACK) print their probing complaints ("cannot find card",
// "unable to open slave", ...) straight to file descriptor 2, past any hook of
// PortAudio's. While PortAudio probes or opens a device, fd 2 points at
// /dev/null; the real stderr comes back afterwards. Held under
// portAudioMutex(), so two of these never nest across threads.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, 2);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// Pa_Initialize once per process. Pa_Terminate is never called: at exit,
// static destructors of other libraries may still be about, and the process
// lets go of the device anyway.
bool portAudioReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(portAudioMutex());
        QuietStderr quiet;
        ready = Pa_Initialize() == paNoError;
    });
    return ready;
}

int streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user) {
    static_cast<SoundPipeline*>(user)->pull(static_cast<int16_t*>(output), frames);
    return paContinue;  // silence after the end until stop(): the player decides what comes next
}

// Two locks: `control_` puts start() and stop() one after the other while
// they open and close files and the device; `state_` guards only what the
// quick questions read, so positionMs() and finished() never wait for a file
// or a device to open.
class PortAudioOutput : public SoundOutput {
  public:
    ~PortAudioOutput() override { stop(); }

    bool start(const std::string& path, int64_t positionMs, std::string& why) override {
        std::lock_guard<std::mutex> control(control_);
        stopLocked();
        {
            std::lock_guard<std::mutex> state(state_);
            stoppedFinished_ = false;  // a file that did not start has not ended either
        }
        PaStreamParameters params{};
        int deviceRate = 0;
        {
            std::lock_guard<std::mutex> pa(portAudioMutex());
            QuietStderr quiet;
            const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
            const PaDeviceInfo* info = device != paNoDevice ? Pa_GetDeviceInfo(device) : nullptr;
            if (info == nullptr || info->maxOutputChannels < 1) {
                why = "no sound output device";
                return false;
            }
            params.device = device;
            params.channelCount = std::min(info->maxOutputChannels, 2);
            params.sampleFormat = paInt16;
            params.suggestedLatency = info->defaultHighOutputLatency;
            deviceRate = static_cast<int>(std::lround(info->defaultSampleRate));
        }
        // The file's own rate when the device takes it, else the device's.
        auto rateFor = [&](int fileRate) {
            std::lock_guard<std::mutex> pa(portAudioMutex());
            QuietStderr quiet;
            if (Pa_IsFormatSupported(nullptr, &params, fileRate) == paFormatIsSupported)
                return fileRate;
            return deviceRate;
        };
        auto pipeline = SoundPipeline::open(path, positionMs, rateFor, params.channelCount,
                                            volume_.load(std::memory_order_relaxed), why);
        if (!pipeline)
            return false;
        PaStream* stream = nullptr;
        {
            std::lock_guard<std::mutex> pa(portAudioMutex());
            QuietStderr quiet;
            PaError rc = Pa_OpenStream(&stream, nullptr, &params, pipeline->rate(),
                                       paFramesPerBufferUnspecified, paNoFlag, streamCallback,
                                       pipeline.get());
            if (rc == paNoError) {
                if (const PaStreamInfo* info = Pa_GetStreamInfo(stream))
                    pipeline->setLatencyFrames(
                        std::llround(info->outputLatency * pipeline->rate()));
                rc = Pa_StartStream(stream);
                if (rc != paNoError)
                    Pa_CloseStream(stream);
            }
            if (rc != paNoError) {
                why = std::string("cannot open the sound device (") + Pa_GetErrorText(rc) + ")";
                return false;
            }
        }
        std::lock_guard<std::mutex> state(state_);
        pipeline->setVolume(volume_.load(std::memory_order_relaxed));  // set while it opened
        stream_ = stream;
        pipeline_ = std::move(pipeline);
        return true;
    }

    void stop() override {
        std::lock_guard<std::mutex> control(control_);
        stopLocked();
    }

    int64_t positionMs() override {
        std::lock_guard<std::mutex> state(state_);
        return pipeline_ ? pipeline_->positionMs() : stoppedMs_;
    }

    bool finished() override {
        std::lock_guard<std::mutex> state(state_);
        return pipeline_ ? pipeline_->finished() : stoppedFinished_;
    }

    void setVolume(int percent) override {
        percent = std::clamp(percent, 0, 100);
        std::lock_guard<std::mutex> state(state_);
        volume_.store(percent, std::memory_order_relaxed);
        if (pipeline_)
            pipeline_->setVolume(percent);
    }

  private:
    // Under control_.
    void stopLocked() {
        if (!pipeline_)
            return;
        {
            // Abort, not stop: what the device still holds is dropped rather
            // than waited for, and the callback is over once this returns.
            std::lock_guard<std::mutex> pa(portAudioMutex());
            QuietStderr quiet;
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
        }
        std::unique_ptr<SoundPipeline> done;
        {
            std::lock_guard<std::mutex> state(state_);
            stoppedMs_ = pipeline_->positionMs();
            stoppedFinished_ = pipeline_->finished();
            stream_ = nullptr;
            done = std::move(pipeline_);
        }
        done->stop();  // joins the feeder, outside state_
    }

    std::mutex control_;
    std::mutex state_;
    PaStream* stream_ = nullptr;               // set and cleared under both locks
    std::unique_ptr<SoundPipeline> pipeline_;  // likewise
    int64_t stoppedMs_ = 0;
    bool stoppedFinished_ = false;
    std::atomic<int> volume_{100};
};

}  // namespace

std::unique_ptr<SoundOutput> openSoundOutput() {
    const char* setting = std::getenv("IZEL_SOUND");
    if (setting != nullptr && std::strcmp(setting, "off") == 0)
        return nullptr;
    if (!portAudioReady())
        return nullptr;
    {
        std::lock_guard<std::mutex> pa(portAudioMutex());
        QuietStderr quiet;
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        const PaDeviceInfo* info = device != paNoDevice ? Pa_GetDeviceInfo(device) : nullptr;
        if (info == nullptr || info->maxOutputChannels < 1)
            return nullptr;
    }
    return std::make_unique<PortAudioOutput>();
}

}  // namespace mediahost
