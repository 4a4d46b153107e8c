#pragma once

// Helpers of the codec tests: a scratch folder per test, the independent
// tools (ffmpeg, ffprobe, mutagen) run with a time bound, and their answers.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_runner.h"

namespace codectest {

inline std::string quote(const std::string& text) {
    return testkit::shellQuote(text);
}

struct ToolRun {
    int code = -1;
    std::string out;
};

// Runs a shell command (bounded to 60 s), collecting standard output.
inline ToolRun run(const std::string& command) {
    testkit::CommandResult r = testkit::runCommand("timeout -s KILL 60 " + command);
    return {r.status, std::move(r.output)};
}

// A fresh folder for the running test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("izel_codec_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Makes a file with the ffmpeg command line: `input` are the input options
// (e.g. a lavfi source), `output` the output options.
inline void ffmpegMake(const std::string& input, const std::string& output,
                       const std::string& path) {
    const ToolRun r =
        run("ffmpeg -nostdin -v error -y " + input + " " + output + " " + quote(path) + " 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
}

// A short test tone: a chord with some noise, `seconds` long.
inline std::string toneSource(double seconds, int rate = 44100, int channels = 2) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "-f lavfi -i \"aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1250*t)+0.05*(random(0)-0.5)"
        ":s=%d:d=%.3f\" -ac %d",
        rate, seconds, channels);
    return text;
}

// ffprobe's key=value answers for the first audio stream and the format;
// with `packetSizes`, also the size of every audio packet.
inline std::map<std::string, std::string> probe(const std::string& path,
                                                std::vector<int>* packetSizes = nullptr) {
    std::map<std::string, std::string> values;
    const ToolRun r =
        run("ffprobe -v error -select_streams a:0 -show_entries "
            "stream=codec_name,sample_rate,channels,bit_rate,duration,nb_frames:"
            "format=duration,bit_rate,format_name" +
            std::string(packetSizes != nullptr ? ":packet=size" : "") +
            " -of default=noprint_wrappers=1 " + quote(path) + " 2>&1");
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        if (key == "size" && packetSizes != nullptr)
            packetSizes->push_back(std::atoi(line.c_str() + eq + 1));
        else if (values.count(key) == 0)
            values[key] = line.substr(eq + 1);
    }
    return values;
}

// What ffmpeg complains about while decoding the whole file (empty: nothing)
// and the number of sample frames it decodes.
inline std::string decodeComplaints(const std::string& path, int64_t* frames = nullptr,
                                    int channels = 2) {
    const ToolRun r = run("ffmpeg -nostdin -v warning -i " + quote(path) +
                          " -map 0:a -f s16le - 2>" + quote(path + ".log"));
    if (frames != nullptr)
        *frames = static_cast<int64_t>(r.out.size()) / (2 * channels);
    std::string log;
    if (std::FILE* f = std::fopen((path + ".log").c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            log.append(buffer, got);
        std::fclose(f);
    }
    std::remove((path + ".log").c_str());
    return r.code == 0 ? log : log + " (exit " + std::to_string(r.code) + ")";
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.insert(out.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return out;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Runs a Python program with the system's Python (which has mutagen), warnings
// turned into errors; gives its output, or the error.
inline ToolRun python(const std::string& program, const std::vector<std::string>& args) {
    std::string command = "/usr/bin/python3 -W error -c " + quote(program);
    for (const std::string& a : args)
        command += " " + quote(a);
    return run(command + " 2>&1");
}

// The progress a conversion reports: every call's value, each out of 100.
struct ProgressLog {
    std::vector<int32_t> seen;
    std::function<bool(int32_t, int32_t)> recorder() {
        return [this](int32_t done, int32_t maximum) {
            EXPECT_EQ(maximum, 100);
            seen.push_back(done);
            return true;
        };
    }
    // Rising in many steps to 100, reached once, at the end.
    void expectRisingToCompletion() const {
        ASSERT_GE(seen.size(), 10u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 100);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 1);
    }
};

}  // namespace codectest
