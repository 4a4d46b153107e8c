#pragma once

// An engine wired to the real media host of HostTest: its trace writer (and
// trace log) record into `trace`, its window is `window`, the run's messages
// are registered, and `music` is an empty folder for the test's songs.

#include <filesystem>
#include <string>

#include "engine/process_results.h"
#include "engine/zelp_engine.h"
#include "host/host_fixture.h"

class EngineHostTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        engine.traceWriter = &trace;
        engine.traceOn = &trace;
        engine.host = context;
        engine.window = &window;
        ASSERT_EQ(itunesZelpRegisterRunMessages(&engine), OKAY);
        music = sandbox.root() / "music";
        std::filesystem::create_directories(music);
    }

    std::string at(const std::string& name) const { return (music / name).string(); }

    ZelpEngine engine;
    std::filesystem::path music;
};
