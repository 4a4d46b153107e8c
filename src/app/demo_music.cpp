/*
 * Synthesizes a short stereo song from a DemoGroove. A Band of pad chords, arpeggio, bass and
 * drums is rendered sample by sample, then faded and normalized into interleaved 16-bit samples.
 * Band keeps oscillator phases, filter values and noise state between samples, so render must be
 * called once per sample in time order. Each bar's chord comes from the groove's four-chord loop.
 * The parts enter by bar: the pad from the start, the arpeggio from bar 1, and bass and drums from
 * bar 2 until two bars before the end.
 */
#include "app/demo_music.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Note 69 is 440 Hz and each semitone multiplies by 2^(1/12), so note 57 gives 220 Hz.
double midiToHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The note of a scale degree (0 = root), wrapping into higher octaves.
int scaleNote(const DemoGroove& groove, int degree) {
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = groove.minor ? kMinor : kMajor;
    // Degrees past 6 move up an octave. In major from root 57, degree 9 gives 57 + 12 + 4 = 73.
    return groove.rootMidi + 12 * (degree / 7) + scale[degree % 7];
}

// A naive sawtooth made band-limited at its jump (polyBLEP), so high chords
// do not alias into whistles.
double sawtooth(double phase, double step) {
    // phase lies in [0, 1) and step is one sample's phase advance. The correction applies only
    // within one step on either side of the wrap.
    double value = 2.0 * phase - 1.0;
    if (phase < step) {
        const double t = phase / step;
        value -= t + t - t * t - 1.0;
    } else if (phase > 1.0 - step) {
        const double t = (phase - 1.0) / step;
        value -= t * t + t + t + 1.0;
    }
    return value;
}

double triangle(double phase) {
    return 1.0 - 4.0 * std::fabs(phase - 0.5);
}

// xorshift generator. A zero state would stay zero forever, which is why Band seeds it with seed |
// 1. next() maps the 32-bit state onto [-1, 1).
struct Noise {
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

struct OnePole {
    double coefficient = 0;
    double value = 0;
    // One-pole low-pass: each run moves value toward the input by coefficient, which grows as the
    // cutoff rises relative to rate.
    OnePole(double cutoffHz, int rate) : coefficient(1.0 - std::exp(-2.0 * kPi * cutoffHz / rate)) {}
    double run(double in) { return value += coefficient * (in - value); }
};

// Everything that plays, advanced one sample at a time.
class Band {
  public:
    Band(const DemoGroove& groove, int rate, double seconds)
        : groove_(groove), rate_(rate), seconds_(seconds), noise_{groove.seed | 1u},
          padLeft_(1600, rate), padRight_(1700, rate), bassTone_(500, rate),
          hatLow_(6000, rate) {}

    // beat counts beats from the start, and bar groups them in fours. For example, 120 bpm for 14
    // s gives 7 bars, so drums play in bars 2 to 4.
    void render(double t, double& left, double& right) {
        const double beat = t * groove_.bpm / 60.0;
        const int bar = static_cast<int>(beat / 4.0);
        const double totalBars = seconds_ * groove_.bpm / 240.0;
        const bool drums = bar >= 2 && bar < static_cast<int>(totalBars) - 2;
        const int degree = groove_.chords[static_cast<std::size_t>(bar % 4)];
        pad(degree, beat, left, right);
        if (bar >= 1)
            arpeggio(degree, beat, left, right);
        if (drums) {
            const double b = bass(degree, beat);
            left += b;
            right += b;
            drumKit(beat, left, right);
        }
    }

  private:
    // Three voices stack every other scale degree, making a triad, one octave up. Left and right
    // are detuned by ±0.35% for width, and swell fades each chord in over 0.25 s after its bar
    // starts.
    void pad(int degree, double beat, double& left, double& right) {
        const double sinceChange = std::fmod(beat, 4.0) * 60.0 / groove_.bpm;
        const double swell = std::min(1.0, sinceChange / 0.25);
        double l = 0, r = 0;
        for (int voice = 0; voice < 3; ++voice) {
            const double hz = midiToHz(scaleNote(groove_, degree + 2 * voice) + 12);
            l += voiceSample(padPhase_[voice][0], hz * 0.9965);
            r += voiceSample(padPhase_[voice][1], hz * 1.0035);
        }
        left += padLeft_.run(l) * 0.07 * swell;
        right += padRight_.run(r) * 0.07 * swell;
    }

    double voiceSample(double& phase, double hz) {
        const double step = hz / rate_;
        const double value = sawtooth(phase, step);
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
        return value;
    }

    double bass(int degree, double beat) {
        static constexpr bool kPattern[8] = {true, false, true, true, false, true, true, false};
        const double eighth = beat * 2.0;
        const int step = static_cast<int>(eighth) % 8;
        // since is the time in seconds into the current eighth, and one eighth lasts 30/bpm
        // seconds.
        const double since = (eighth - std::floor(eighth)) * 30.0 / groove_.bpm;
        const double hz = midiToHz(scaleNote(groove_, degree) - 24);
        bassPhase_ += hz / rate_;
        // The phase advances even on silent steps, so each note picks up the running wave instead
        // of restarting it.
        bassPhase_ -= std::floor(bassPhase_);
        if (!kPattern[step])
            return 0;
        const double tone = std::sin(2 * kPi * bassPhase_) +
                            0.35 * bassTone_.run(sawtooth(bassPhase_, hz / rate_));
        return tone * 0.32 * std::exp(-since * 5.0);
    }

    void arpeggio(int degree, double beat, double& left, double& right) {
        const double perBeat = groove_.busyArpeggio ? 4.0 : 2.0;
        const double position = beat * perBeat;
        const int step = static_cast<int>(position);
        // since is the time in seconds since the current note began; the note decays from there.
        const double since = (position - step) * 60.0 / (groove_.bpm * perBeat);
        static constexpr int kOrder[4] = {0, 2, 4, 2};
        const double hz = midiToHz(scaleNote(groove_, degree + kOrder[step % 4]) + 24);
        arpPhase_ += hz / rate_;
        arpPhase_ -= std::floor(arpPhase_);
        const double value = triangle(arpPhase_) * 0.07 * std::exp(-since * 9.0);
        // Alternate notes are panned 0.3 to either side.
        const double pan = step % 2 == 0 ? 0.3 : -0.3;
        left += value * (1.0 - pan);
        right += value * (1.0 + pan);
    }

    void drumKit(double beat, double& left, double& right) {
        // inBeat is the time in seconds since the current beat began.
        const double inBeat = (beat - std::floor(beat)) * 60.0 / groove_.bpm;
        const int beatInBar = static_cast<int>(beat) % 4;
        double mono = 0;
        // Kick on 1 and 3: a sine falling in pitch.
        if (beatInBar == 0 || beatInBar == 2) {
            // The kick's pitch falls from 130 Hz toward 45 Hz. kickPhase_ is reset on the other
            // beats so each kick starts at zero phase.
            kickPhase_ += (45.0 + 85.0 * std::exp(-inBeat * 28.0)) / rate_;
            mono += std::sin(2 * kPi * kickPhase_) * 0.75 * std::exp(-inBeat * 7.0);
        } else {
            kickPhase_ = 0;
        }
        // One noise value per sample feeds both the snare and the hat.
        const double n = noise_.next();
        // Snare on 2 and 4 (on 3 in half time): noise with a body.
        const bool snare = groove_.halfTimeDrums ? beatInBar == 2 : beatInBar % 2 == 1;
        if (snare)
            mono += (n * 0.28 * std::exp(-inBeat * 16.0) +
                     std::sin(2 * kPi * 185.0 * inBeat) * 0.18 * std::exp(-inBeat * 24.0));
        // Hi-hat on every eighth: high-passed noise, a little to the right.
        const double inEighth = std::fmod(inBeat, 30.0 / groove_.bpm);
        const double hat = (n - hatLow_.run(n)) * 0.10 * std::exp(-inEighth * 70.0);
        left += mono + hat * 0.7;
        right += mono + hat;
    }

    DemoGroove groove_;
    int rate_;
    double seconds_;
    Noise noise_;
    OnePole padLeft_, padRight_, bassTone_, hatLow_;
    double padPhase_[3][2] = {{0, 0.3}, {0.5, 0.1}, {0.7, 0.9}};
    double bassPhase_ = 0, arpPhase_ = 0, kickPhase_ = 0;
};

}  // namespace

std::vector<std::int16_t> synthesizeSong(const DemoGroove& groove, int rate, double seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> mix(frames * 2);
    Band band(groove, rate, seconds);
    // peak starts just above zero so a silent mix does not divide by zero.
    double peak = 1e-9;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double left = 0, right = 0;
        band.render(t, left, right);
        // The fade rises over the first 50 ms and falls over the last 1.5 s; at t = 0.025 s it is
        // 0.5.
        const double fade = std::min({1.0, t / 0.05, (seconds - t) / 1.5});
        mix[2 * i] = left * fade;
        mix[2 * i + 1] = right * fade;
        peak = std::max({peak, std::fabs(mix[2 * i]), std::fabs(mix[2 * i + 1])});
    }
    std::vector<std::int16_t> samples(mix.size());
    // Scales the mix so its loudest sample lands at 0.89 of full scale, about 29163.
    const double gain = 0.89 * 32767.0 / peak;
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(mix[i] * gain));
    return samples;
}
