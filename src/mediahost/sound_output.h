#pragma once

#include "mediahost/internal.h"

// The player's sound: one file at a time through PortAudio's default output.

#include <cstdint>
#include <memory>
#include <string>

namespace mediahost {

// Plays one decodable file at a time. Position follows the device: frames the
// device has played. Every method may be called from any thread; none waits
// for the device to play anything (start and stop open and close it).
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Starts playing `path` from `positionMs` (anything FFmpeg decodes; more
    // than two channels are mixed down to stereo; resampled to the device rate
    // when needed), stopping what played before. false with `why` when the
    // file cannot be decoded or the device cannot be opened; nothing plays
    // then and the position stays where it was.
    virtual bool start(const std::string& path, int64_t positionMs, std::string& why) = 0;
    // Stops and lets go of the file; position then stays where it stopped.
    virtual void stop() = 0;
    // Milliseconds into the file by the device's clock.
    virtual int64_t positionMs() = 0;
    // True once everything of the file has been played.
    virtual bool finished() = 0;
    // 0..100, applied to the samples going out (takes effect within one
    // buffer); kept from one file to the next.
    virtual void setVolume(int percent) = 0;
};

// A PortAudio output on the default output device; null when there is none,
// when PortAudio cannot start, or when the environment variable IZEL_SOUND is
// "off" (tests and headless runs). Prints nothing, whatever the audio
// libraries have to say while probing.
std::unique_ptr<SoundOutput> openSoundOutput();

}  // namespace mediahost
