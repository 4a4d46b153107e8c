/*
 * Gives each test a media host of its own. SetUp makes a fresh temporary root, points the host's
 * data folder, preferences folder and clock at it through hostSetOptions, and installs the host
 * there. up() starts the host or attaches to it and keeps the application in app_. control(),
 * library(), addInfo(), createPlaylist() and byIds() all go through app_, so a test calls up()
 * before them. TearDown quits the host and deletes the root. The free helpers write and read
 * files, walk the host's collections from index 1, and convertTrack runs a named encoder and waits
 * for it to finish.
 */
#pragma once

// A media host of its own for each test: fresh folders under a temporary
// folder, installed, with a fake clock for the player.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mediahost/api/host.h"
#include "platform/clock.h"
#include "support/host_import.h"
#include "support/wav_writer.h"

namespace mhtest {

// Writes a 16-bit PCM WAV of `frames` frames (a ramp, so content differs).
inline void writeWav(const std::string& path, uint32_t frames, uint32_t rate = 44100,
                     uint16_t channels = 2) {
    // The ramp holds frames × channels interleaved samples. i*7 is wrapped to 16 bits and then
    // read as signed, so the values climb and wrap. For example, i = 5000 gives 35000, which
    // becomes -30536.
    std::vector<int16_t> ramp(size_t{frames} * channels);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(static_cast<uint16_t>(i * 7));
    // A failed ASSERT here returns only from this helper. The calling test goes on running.
    ASSERT_TRUE(testkit::writeWav(path, ramp, rate, channels)) << path;
}

// Opens in "wb" mode, so the bytes are written as given and any existing file is truncated first.
// An empty text leaves an empty file.
inline void writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Reads the whole file in 4096-byte chunks. A path that cannot be opened gives an empty string,
// which looks the same as an empty file.
inline std::string readText(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// Holds the four IDs from GetITObjectIDs, in the order the call takes them. The defaulted ==
// compares all four fields.
struct Ids {
    int32_t s = 0, p = 0, t = 0, d = 0;
    bool operator==(const Ids&) const = default;
};

template <class T>
Ids idsOf(const std::shared_ptr<T>& object) {
    Ids ids;
    // The IDs are filled in only when the call succeeds. Otherwise they stay zero and the
    // expectation records the failure.
    EXPECT_EQ(object->GetITObjectIDs(ids.s, ids.p, ids.t, ids.d), S_OK);
    return ids;
}

inline std::string nameOf(const std::shared_ptr<IITTrack>& track) {
    std::string name;
    EXPECT_EQ(track->get_Name(name), S_OK);
    return name;
}

// Every track of a collection (null: none).
inline std::vector<std::shared_ptr<IITTrack>> items(
    const std::shared_ptr<IITTrackCollection>& collection) {
    std::vector<std::shared_ptr<IITTrack>> out;
    if (!collection)
        return out;
    int32_t count = 0;
    EXPECT_EQ(collection->get_Count(count), S_OK);
    // Host collections count from 1, so the loop runs from 1 to count inclusive. Each item is
    // pushed even if get_Item failed.
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IITTrack> track;
        EXPECT_EQ(collection->get_Item(i, track), S_OK);
        out.push_back(track);
    }
    return out;
}

// Gives the names in the collection's own order, so tests can compare that order directly.
inline std::vector<std::string> names(const std::shared_ptr<IITTrackCollection>& collection) {
    std::vector<std::string> out;
    for (const auto& track : items(collection))
        out.push_back(nameOf(track));
    return out;
}

// The host's encoder of that name.
inline std::shared_ptr<IITEncoder> encoder(const std::shared_ptr<IiTunes>& app,
                                           const std::string& name) {
    std::shared_ptr<IITEncoderCollection> encoders;
    EXPECT_EQ(app->get_Encoders(encoders), S_OK);
    std::shared_ptr<IITEncoder> e;
    EXPECT_EQ(encoders->get_ItemByName(name, e), S_OK) << name;
    return e;
}

// Waits (bounded) until an operation is no longer in progress.
inline bool waitFinished(const std::shared_ptr<IITOperationStatus>& status) {
    // Polls about once a millisecond, at most 20000 times. That is a bound of at least twenty
    // seconds. A failing status call also ends the wait, returning false, the same as running out
    // of time.
    for (int i = 0; i < 20000; ++i) {
        VARIANT_BOOL busy = VARIANT_TRUE;
        if (status->get_InProgress(busy) != S_OK)
            return false;
        if (busy == VARIANT_FALSE)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Converts a track through the named encoder and waits; null when no track
// was made.
inline std::shared_ptr<IITTrack> convertTrack(const std::shared_ptr<IiTunes>& app,
                                              const std::shared_ptr<IITTrack>& track,
                                              const std::string& encoderName) {
    // ConvertTrack2 takes no encoder argument, so the encoder is set as the host's current one
    // first. It stays current after the call.
    EXPECT_EQ(app->put_CurrentEncoder(encoder(app, encoderName)), S_OK);
    std::shared_ptr<IITConvertOperationStatus> status;
    EXPECT_EQ(app->ConvertTrack2(track, status), S_OK);
    if (!status || !waitFinished(status))
        return nullptr;
    std::shared_ptr<IITTrackCollection> made;
    EXPECT_EQ(status->get_Tracks(made), S_OK);
    const auto tracks = items(made);
    // Only the first track the operation made is returned.
    return tracks.empty() ? nullptr : tracks.front();
}

// Gives an empty string when the track lacks the file-or-CD interface, or when it has no location.
inline std::string locationOf(const std::shared_ptr<IITTrack>& track) {
    std::shared_ptr<IITFileOrCDTrack> file;
    std::string location;
    EXPECT_EQ(track->QueryInterface(file), S_OK);
    if (file)
        file->get_Location(location);
    return location;
}

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // hostFaults() is reset both here and in TearDown, so no test starts with faults left
        // behind by an earlier one.
        hostFaults().reset();
        // mkdtemp creates the folder and overwrites the Xs in place. After the call, pattern holds
        // the real path.
        char pattern[] = "/tmp/izel-mediahost-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = std::string(pattern) + "/";
        options_.dataFolder = root_ + "data/iZEL Media Host/";
        options_.prefsFolder = root_ + "config/Apple Computer/iTunes/";
        // The host keeps a pointer to the member clock_. That pointer stays valid for as long as
        // the fixture object lives.
        options_.clock = &clock_;
        hostSetOptions(options_);
        // The player keeps the test clock's time: no sound device.
        ::setenv("IZEL_SOUND", "off", 1);
        std::string error;
        ASSERT_EQ(hostInstall(options_, error), 0) << error;
    }

    void TearDown() override {
        // The host is quit before the root is removed. Errors from remove_all go to ec and are
        // ignored.
        quit();
        hostFaults().reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Brings the host up (or attaches) and returns the application.
    std::shared_ptr<IiTunes> up() {
        std::shared_ptr<IiTunes> app;
        const HRESULT hr = hostCreateInstance(app);
        EXPECT_EQ(hr, S_OK) << hostLastError();
        app_ = app;
        return app;
    }

    void quit() {
        // Quit is sent only if there is an app and the host is still running. app_ is cleared
        // either way, so the next up() starts from nothing.
        if (app_ && hostIsRunning())
            app_->Quit();
        app_.reset();
    }

    // Quits and brings the host up again on the same library.
    std::shared_ptr<IiTunes> restart() {
        quit();
        return up();
    }

    std::shared_ptr<IMediaHostControl> control() {
        std::shared_ptr<IMediaHostControl> c;
        EXPECT_EQ(app_->QueryInterface(c), S_OK);
        return c;
    }

    std::shared_ptr<IITLibraryPlaylist> library() {
        std::shared_ptr<IITLibraryPlaylist> lib;
        EXPECT_EQ(app_->get_LibraryPlaylist(lib), S_OK);
        return lib;
    }

    // A library entry from details alone (no file needed).
    std::shared_ptr<IITTrack> addInfo(const std::string& name, const std::string& artist = "",
                                      const std::string& genre = "",
                                      ITTrackKind kind = ITTrackKindFile) {
        TrackInfo info;
        info.kind = kind;
        info.name = name;
        info.artist = artist;
        info.genre = genre;
        // A URL entry gets a fixed stream address. Every other kind gets a path under
        // root_/missing/ that is never created. For example, name "Song" gives root_ +
        // "missing/Song.wav".
        info.location = kind == ITTrackKindURL ? "http://radio.example/stream"
                                               : root_ + "missing/" + name + ".wav";
        // 180000 ms is three minutes.
        info.durationMs = 180000;
        std::shared_ptr<IITTrack> track;
        EXPECT_EQ(control()->AddTrackInfo(info, track), S_OK);
        return track;
    }

    // Imports a generated WAV file.
    std::shared_ptr<IITTrack> addWav(const std::string& fileName, uint32_t frames = 4410) {
        const std::string path = root_ + fileName;
        // The default 4410 frames at 44100 Hz is one tenth of a second.
        writeWav(path, frames);
        return testkit::importFile(*control(), path).track;
    }

    std::shared_ptr<IITUserPlaylist> userPlaylist(const std::shared_ptr<IITPlaylist>& p) {
        std::shared_ptr<IITUserPlaylist> user;
        EXPECT_EQ(p->QueryInterface(user), S_OK);
        return user;
    }

    std::shared_ptr<IITUserPlaylist> createPlaylist(const std::string& name) {
        std::shared_ptr<IITPlaylist> p;
        EXPECT_EQ(app_->CreatePlaylist(name, p), S_OK);
        return userPlaylist(p);
    }

    std::shared_ptr<IITUserPlaylist> createFolder(const std::string& name) {
        std::shared_ptr<IITPlaylist> p;
        EXPECT_EQ(app_->CreateFolder(name, p), S_OK);
        return userPlaylist(p);
    }

    // Passing expected lets a test check a lookup that should fail, such as one for a deleted
    // object.
    std::shared_ptr<IITObject> byIds(const Ids& ids, HRESULT expected = S_OK) {
        std::shared_ptr<IITObject> object;
        EXPECT_EQ(app_->GetITObjectByID(ids.s, ids.p, ids.t, ids.d, object), expected);
        return object;
    }

    std::string root_;
    HostOptions options_;
    FakeClock clock_;
    std::shared_ptr<IiTunes> app_;
};

}  // namespace mhtest
