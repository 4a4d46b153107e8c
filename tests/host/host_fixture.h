#pragma once

// Tests against the real media host: a private settings sandbox, the host
// installed into it and brought up through the bridge, torn down (and the
// host quit) after each test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/call_layer.h"
#include "host/connection.h"
#include "host/playlists.h"
#include "mediahost/api/host.h"
#include "platform/clock.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/window_messages.h"
#include "support/host_import.h"
#include "support/recording_trace.h"
#include "support/settings_sandbox.h"
#include "support/wav_writer.h"

using testkit::RecordingTrace;

// A notification window that records what it receives.
class RecordingWindow : public MessageWindow {
  public:
    intptr_t handleMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        if (onMessage)
            onMessage(message);
        if (onParams)
            onParams(message, wparam, lparam);
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(message);
        wparams_.push_back(wparam);
        changed_.notify_all();
        return 0;
    }
    int count(uint32_t message) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (uint32_t m : messages_)
            n += m == message ? 1 : 0;
        return n;
    }
    // Messages `message` that came with `wparam` (an issue message's code).
    int count(uint32_t message, uintptr_t wparam) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (size_t i = 0; i < messages_.size(); ++i)
            n += messages_[i] == message && wparams_[i] == wparam ? 1 : 0;
        return n;
    }
    // Waits (up to a generous bound) until `message` arrived `n` times.
    bool waitFor(uint32_t message, int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            int seen = 0;
            for (uint32_t m : messages_)
                seen += m == message ? 1 : 0;
            return seen >= n;
        });
    }
    std::function<void(uint32_t)> onMessage;
    // Sees both parameters, while the sender still waits (an issue message's
    // text is readable here).
    std::function<void(uint32_t, uintptr_t, intptr_t)> onParams;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> messages_;
    std::vector<uintptr_t> wparams_;
};

// A stereo WAV file of `seconds` seconds of silence.
inline void writeSilentWav(const std::string& path, int seconds, int sampleRate = 44100) {
    EXPECT_TRUE(testkit::writeSilentWav(path, static_cast<uint32_t>(seconds * sampleRate),
                                        static_cast<uint32_t>(sampleRate)))
        << path;
}

// Test time for waits on the host's own threads: every sleep advances the
// clock by its full length at once (and is counted), and gives the host a
// real moment (0.2 ms) to get on with its work.
class PacedClock final : public Clock {
  public:
    void sleepMs(uint32_t ms) override {
        sleeps_.fetch_add(1);
        now_.fetch_add(ms);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    uint64_t nowMs() override { return now_.load(); }
    uint64_t sleepCount() const { return sleeps_.load(); }

  private:
    std::atomic<uint64_t> now_{0};
    std::atomic<uint64_t> sleeps_{0};
};

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hostFaults().reset();
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                               (sandbox.root() / "share").string()),
                  OKAY);
        hostSetOptions(HostOptions{});
        // The player keeps the test clock's time: no sound device.
        ::setenv("IZEL_SOUND", "off", 1);
        if (installHost()) {
            std::string error;
            ASSERT_EQ(hostInstall(HostOptions{}, error), OKAY) << error;
        }
        int hostUp = 0;
        ASSERT_EQ(itunesSdkInit(context, 1, &window, hostUp, 1, &trace, &clock), OKAY);
        if (installHost()) {
            ASSERT_EQ(hostUp, 1) << hostLastError();
            ASSERT_EQ(context->application()->QueryInterface(control), S_OK);
        }
    }
    void TearDown() override {
        EXPECT_EQ(itunesSdkUninit(context, 1), OKAY);
        control.reset();
        hostFaults().reset();
    }
    virtual bool installHost() const { return true; }

    // A library entry made from stored details (no file is probed).
    TrackIds addTrack(const std::string& name, const std::string& location,
                      ITTrackKind kind = ITTrackKindFile) {
        TrackInfo info;
        info.kind = kind;
        info.name = name;
        info.location = location;
        return addTrack(info);
    }
    TrackIds addTrack(const TrackInfo& info) {
        std::shared_ptr<IITTrack> track;
        TrackIds ids;
        EXPECT_EQ(control->AddTrackInfo(info, track), S_OK);
        if (track) {
            EXPECT_EQ(itunesSdkTrackIds(context, track.get(), ids), S_OK);
        }
        return ids;
    }
    std::shared_ptr<IITTrack> trackOf(const TrackIds& ids) {
        std::shared_ptr<IITTrack> track;
        EXPECT_EQ(itunesSdkGet_ITrackByIDs(context, ids, track), OKAY);
        return track;
    }
    // Imports a generated WAV file of `seconds` seconds.
    TrackIds importWav(const std::string& fileName, int seconds) {
        const std::string path = (sandbox.root() / fileName).string();
        writeSilentWav(path, seconds);
        return importFile(path);
    }
    // Imports a file and gives its ids as the engine names songs.
    TrackIds importFile(const std::string& path) {
        return itunesSdkTrackIdsFrom(testkit::importFile(*control, path).ids);
    }
    // Playlists as a person makes them in the host: a plain one, a folder and
    // a smart one with its rule.
    PlaylistIds createPlaylist(const std::string& name) {
        PlaylistIds ids;
        EXPECT_EQ(itunesSdkPlaylistsCreate(context, name, ids), OKAY);
        return ids;
    }
    PlaylistIds createFolder(const std::string& name) {
        std::shared_ptr<IITPlaylist> folder;
        EXPECT_EQ(context->application()->CreateFolder(name, folder), S_OK);
        PlaylistIds ids;
        EXPECT_EQ(itunesSdkPlaylistIds(context, folder.get(), ids), S_OK);
        return ids;
    }
    PlaylistIds createSmart(const std::string& name, const std::string& rule) {
        std::shared_ptr<IITPlaylist> smart;
        EXPECT_EQ(control->CreateSmartPlaylist(name, rule, smart), S_OK);
        PlaylistIds ids;
        EXPECT_EQ(itunesSdkPlaylistIds(context, smart.get(), ids), S_OK);
        return ids;
    }
    uint32_t quitMessage() const {
        return platformRegisterWindowMessage(ITUNES_SDK_USER_MSG_ITUNES_IS_ABOUT_TO_QUIT);
    }
    uint32_t playMessage() const {
        return platformRegisterWindowMessage(ITUNES_SDK_USER_MSG_ITUNES_STARTS_TO_PLAY);
    }

    SettingsSandbox sandbox;
    PacedClock clock;
    RecordingTrace trace;
    RecordingWindow window;
    ItunesSdkContext* context = nullptr;
    std::shared_ptr<IMediaHostControl> control;
};
