#include "engine/disk_space.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/process_wav.h"
#include "engine/process_results.h"
#include "engine/zelp_engine.h"
#include "engine_fixture.h"
#include "host/conversion.h"
#include "platform/status.h"
#include "platform/system_info.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMB = 1048576;
constexpr int kDefaultThresholdMB = 500;

// The projections for a song of `seconds` seconds: the decoded WAV (44100 Hz,
// stereo, 16 bit) and the encoded copy at `kbps`.
uint64_t wavBytes(uint64_t seconds) {
    return seconds * 44100 * 2 * 2 + 100000;
}
uint64_t encodedBytes(uint64_t seconds, uint64_t kbps) {
    return seconds * kbps * 125 + 100000;
}

// The window's side of the issue-error message: the codes it was sent.
class IssueWindow : public MessageWindow {
  public:
    explicit IssueWindow(uint32_t issueMessage) : issueMessage_(issueMessage) {}
    intptr_t handleMessage(uint32_t message, uintptr_t code, intptr_t text) override {
        if (message == issueMessage_) {
            codes.push_back(static_cast<int>(code));
            if (onText && text != 0)
                onText(*reinterpret_cast<const std::string*>(text));
        }
        return 0;
    }
    std::vector<int> codes;
    std::function<void(const std::string&)> onText;

  private:
    uint32_t issueMessage_;
};

// A file system as the check sees it.
struct FakeDisk {
    uint64_t total = 0;
    uint64_t free = 0;
};

}  // namespace

class DiskSpaceTest : public EngineHostTest {
  protected:
    void SetUp() override {
        EngineHostTest::SetUp();
        ASSERT_EQ(processWavCreate(enhancer, &trace, 0), OKAY);
        engine.enhancer = enhancer.get();
        issues = std::make_unique<IssueWindow>(engine.issueErrorMessage);
        engine.window = issues.get();
        // Every file system's figures come from `disks`; each is asked for once
        // per check at most.
        queries.diskInfo = [this](const std::string& root, uint64_t& total, uint64_t& free) {
            std::lock_guard<std::mutex> lock(queryMutex);
            ++diskQueries[root];
            auto it = disks.find(root);
            if (it == disks.end())
                return NOT_OKAY;
            total = it->second.total;
            free = it->second.free;
            return OKAY;
        };
        itunesZelpSetDiskSpaceQueriesForTest(&queries);
    }
    void TearDown() override {
        itunesZelpSetDiskSpaceQueriesForTest(nullptr);
        HostTest::TearDown();
    }

    // Songs whose drive is the folder they lie in under music/: music/a/x.mp3
    // is on drive "/a/". The run's own folders (the host's media folder, the
    // work folder) are on "/run/", which has room unless a test says not.
    void drivesByFolder() {
        disks.emplace("/run/", FakeDisk{1000000 * kMB, 1000000 * kMB});
        queries.driveOfPath = [this](const std::string& path, std::string& root) {
            const std::string rel = fs::path(path).lexically_relative(music).string();
            const size_t slash = rel.find('/');
            if (rel.rfind("..", 0) == 0) {
                root = "/run/";
                return OKAY;
            }
            if (slash == std::string::npos)
                return NOT_OKAY;
            root = "/" + rel.substr(0, slash + 1);
            return OKAY;
        };
    }

    // A song of `seconds` seconds at music/<relative>, its file made (empty)
    // unless told otherwise, appended to the processing list.
    TrackIds song(const std::string& relative, int seconds, bool makeFile = true) {
        const fs::path path = music / relative;
        if (makeFile) {
            fs::create_directories(path.parent_path());
            std::ofstream(path).put('x');
        }
        TrackInfo info;
        info.name = relative;
        info.location = path.string();
        info.durationMs = seconds * 1000;
        const TrackIds ids = addTrack(info);
        listed(ids);
        return ids;
    }
    void listed(const TrackIds& ids) {
        std::lock_guard<std::mutex> lock(engine.runMutex);
        ProcessListEntry entry;
        entry.ids = ids;
        entry.action = 1;
        engine.processingList.push_back(entry);
        engine.songCount.store(static_cast<int32_t>(engine.processingList.size()));
    }

    int check(int& insufficient, int thresholdMB = kDefaultThresholdMB, int bitWidth = 256) {
        insufficient = -1;
        return itunesZelp_ProcessCheckDiskSpace(&engine, 0, bitWidth, thresholdMB, insufficient);
    }

    std::unique_ptr<processWavContext> enhancer;
    std::unique_ptr<IssueWindow> issues;
    DiskSpaceQueries queries;
    std::map<std::string, FakeDisk> disks;
    std::mutex queryMutex;
    std::map<std::string, int> diskQueries;
};

// The verdict per drive: free bytes against need plus reserve, with the
// boundary exactly at need + threshold.
TEST(DiskSpaceVerdict, FreeBytesAgainstNeedPlusThreshold) {
    const uint64_t threshold = 500 * kMB;
    struct Case {
        const char* what;
        std::vector<DriveRecord> records;
        int insufficient;
    };
    auto drive = [](uint64_t total, uint64_t free, uint64_t wav, uint64_t encoded) {
        DriveRecord r;
        r.root = "/d/";
        r.totalBytes = total;
        r.freeBytes = free;
        r.largestWav = wav;
        r.compressedSum = encoded;
        r.filled = 1;
        return r;
    };
    const uint64_t T = 1000 * 1000 * kMB;
    const Case cases[] = {
        {"room for need and reserve", {drive(T, 700 * kMB, 100 * kMB, 100 * kMB)}, 0},
        {"exactly need and reserve", {drive(T, 700 * kMB, 150 * kMB, 50 * kMB)}, 0},
        {"one byte short", {drive(T, 700 * kMB - 1, 150 * kMB, 50 * kMB)}, 1},
        {"need beyond free", {drive(T, 10 * kMB, 150 * kMB, 50 * kMB)}, 1},
        {"no need on a full drive", {drive(T, 0, 0, 0)}, 0},
        {"zero total is not judged", {drive(0, 0, 150 * kMB, 50 * kMB)}, 0},
        {"second drive short", {drive(T, T, 150 * kMB, 50 * kMB), drive(T, 100 * kMB, 1, 1)}, 1},
        {"sums near the top of 64 bits",
         {drive(T, UINT64_MAX - 1, UINT64_MAX / 2, UINT64_MAX / 2)},
         1},
    };
    ZelpEngine engine;
    for (const Case& c : cases) {
        DriveTable table;
        for (size_t i = 0; i < c.records.size(); ++i)
            table[i] = c.records[i];
        int insufficient = -1;
        ASSERT_EQ(
            itunesZelp_DetermineIfDiskSpaceIsSufficient(&engine, table, threshold, insufficient),
            OKAY)
            << c.what;
        EXPECT_EQ(insufficient, c.insufficient) << c.what;
    }
    DriveTable table;
    int insufficient = 0;
    EXPECT_EQ(itunesZelp_DetermineIfDiskSpaceIsSufficient(nullptr, table, 0, insufficient),
              NOT_OKAY);
}

// Two songs on one drive: the need is the larger WAV plus both encoded
// copies; 2 MB over the need is not enough with the default 500 MB reserve.
TEST_F(DiskSpaceTest, OneDriveNeedsLargestWavAllEncodedCopiesAndTheReserve) {
    drivesByFolder();
    song("a/one.mp3", 180);
    song("a/two.mp3", 240);
    const uint64_t need = wavBytes(240) + encodedBytes(180, 256) + encodedBytes(240, 256);
    struct Case {
        const char* what;
        uint64_t free;
        int thresholdMB;
        int insufficient;
    };
    const Case cases[] = {
        {"2 MB over the need, default reserve", need + 2 * kMB, kDefaultThresholdMB, 1},
        {"need plus the default reserve", need + 500 * kMB, kDefaultThresholdMB, 0},
        {"need beyond the free space", need - 1, 0, 1},
        {"just the need, no reserve", need, 0, 0},
    };
    for (const Case& c : cases) {
        disks["/a/"] = {100000 * kMB, c.free};
        issues->codes.clear();
        int insufficient = -1;
        ASSERT_EQ(check(insufficient, c.thresholdMB), OKAY) << c.what;
        EXPECT_EQ(insufficient, c.insufficient) << c.what;
        EXPECT_EQ(issues->codes,
                  c.insufficient ? std::vector<int>{ISSUE_DISK_SPACE} : std::vector<int>{})
            << c.what;
    }
}

// Each drive is judged on its own songs: a full second drive stops the run
// although the first has room. The table holds each drive's own sums, the
// bit width sets the encoded size and replacing the original changes nothing.
TEST_F(DiskSpaceTest, EachDriveIsJudgedOnItsOwnSongs) {
    drivesByFolder();
    song("a/one.m4a", 100);
    song("b/two.m4a", 300);
    song("a/three.m4a", 200);
    disks["/a/"] = {1000000 * kMB, 1000000 * kMB};
    disks["/b/"] = {1000000 * kMB, 0};

    for (int bitWidth : {256, 320}) {
        for (int replaceOriginal : {0, 1}) {
            DriveTable table;
            int complete = -1;
            ASSERT_EQ(itunesZelp_CalcProcessingSpaceNeededForAllDrives(&engine, replaceOriginal,
                                                                       bitWidth, table, complete),
                      OKAY);
            EXPECT_EQ(complete, 1);
            const auto kbps = static_cast<uint64_t>(bitWidth);
            EXPECT_EQ(table[0].root, "/a/");
            EXPECT_EQ(table[0].filled, 1);
            EXPECT_EQ(table[0].largestWav, wavBytes(200));
            EXPECT_EQ(table[0].compressedSum, encodedBytes(100, kbps) + encodedBytes(200, kbps));
            EXPECT_EQ(table[1].root, "/b/");
            EXPECT_EQ(table[1].freeBytes, 0u);
            EXPECT_EQ(table[1].largestWav, wavBytes(300));
            EXPECT_EQ(table[1].compressedSum, encodedBytes(300, kbps));
            EXPECT_TRUE(table[2].root.empty());
            EXPECT_EQ(table[2].filled, 0);
        }
    }
    EXPECT_EQ(diskQueries["/a/"], 4);  // once per fill, not once per song

    int insufficient = -1;
    ASSERT_EQ(check(insufficient), OKAY);
    EXPECT_EQ(insufficient, 1);
    EXPECT_EQ(issues->codes, std::vector<int>{ISSUE_DISK_SPACE});

    disks["/b/"].free = 1000000 * kMB;
    issues->codes.clear();
    ASSERT_EQ(check(insufficient), OKAY);
    EXPECT_EQ(insufficient, 0);
    EXPECT_TRUE(issues->codes.empty());
}

// The run's own folders are planned on top of the songs: the media folder
// and the work folder each take the largest WAV and encoded copy, added to
// what songs on the same file system need; the message names the folder
// that is short.
TEST_F(DiskSpaceTest, TheRunsOwnFoldersArePlannedOnTopOfTheSongs) {
    drivesByFolder();
    song("a/one.mp3", 100);
    song("a/two.mp3", 200);
    const uint64_t runFolders = 2 * (wavBytes(200) + encodedBytes(200, 256));
    std::vector<std::string> named;
    issues->onText = [&](const std::string& text) { named.push_back(text); };
    struct Case {
        const char* what;
        uint64_t freeOnRun;
        int insufficient;
    };
    const Case cases[] = {
        {"room for both folders", runFolders, 0},
        {"a byte short", runFolders - 1, 1},
    };
    disks["/a/"] = {1000000 * kMB, 1000000 * kMB};
    for (const Case& c : cases) {
        disks["/run/"] = {1000000 * kMB, c.freeOnRun};
        named.clear();
        int insufficient = -1;
        ASSERT_EQ(check(insufficient, 0), OKAY) << c.what;
        EXPECT_EQ(insufficient, c.insufficient) << c.what;
        EXPECT_EQ(named.size(), static_cast<size_t>(c.insufficient)) << c.what;
    }
    std::string mediaFolder;
    ASSERT_EQ(itunesSdkGetMediaFolder(context, mediaFolder), OKAY);
    EXPECT_EQ(named, std::vector<std::string>{mediaFolder});

    // Songs on the short file system: their own need counts too, and the
    // message names the songs' folder first.
    disks["/a/"] = {1000000 * kMB, wavBytes(200) + encodedBytes(100, 256)};
    named.clear();
    int insufficient = -1;
    ASSERT_EQ(check(insufficient, 0), OKAY);
    EXPECT_EQ(insufficient, 1);
    EXPECT_EQ(named, std::vector<std::string>{(music / "a").string() + "/"});
}

// Songs in different folders of one file system (the Linux form of one
// network share) share one record, found through the real mount point.
TEST_F(DiskSpaceTest, SongsUnderOneMountShareOneRecord) {
    song("share/x/one.mp3", 60);
    song("share/y/two.mp3", 120);
    std::string root;
    ASSERT_EQ(fileGetDriveFromFullpath_Wide(music.string(), root), OKAY);
    disks[root] = {1000000 * kMB, 1000000 * kMB};

    DriveTable table;
    int complete = -1;
    ASSERT_EQ(itunesZelp_CalcProcessingSpaceNeededForAllDrives(&engine, 0, 256, table, complete),
              OKAY);
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(table[0].root, root);
    EXPECT_EQ(table[0].compressedSum, encodedBytes(60, 256) + encodedBytes(120, 256));
    EXPECT_TRUE(table[1].root.empty());
    EXPECT_EQ(diskQueries[root], 1);
}

// The table holds 256 drives; a 257th leaves it incomplete, which is an
// insufficient verdict without asking about any further drive.
TEST_F(DiskSpaceTest, MoreDrivesThanRecordsIsInsufficient) {
    drivesByFolder();
    for (int i = 0; i < kDriveRecordCount; ++i) {
        const std::string drive = "d" + std::to_string(i);
        song(drive + "/song.mp3", 10);
        disks["/" + drive + "/"] = {1000000 * kMB, 1000000 * kMB};
    }
    DriveTable table;
    int complete = -1;
    ASSERT_EQ(itunesZelp_CalcProcessingSpaceNeededForAllDrives(&engine, 0, 256, table, complete),
              OKAY);
    EXPECT_EQ(complete, 1);

    // A song on a drive already in the table still fits; one on a new drive
    // does not, and its file is not even looked at.
    song("d7/again.mp3", 10);
    song("extra/song.mp3", 10, /*makeFile=*/false);
    ASSERT_EQ(itunesZelp_CalcProcessingSpaceNeededForAllDrives(&engine, 0, 256, table, complete),
              OKAY);
    EXPECT_EQ(complete, 0);
    EXPECT_EQ(diskQueries.count("/extra/"), 0u);

    int insufficient = -1;
    ASSERT_EQ(check(insufficient), OKAY);
    EXPECT_EQ(insufficient, 1);
    EXPECT_EQ(issues->codes, std::vector<int>{ISSUE_DISK_SPACE});
}

TEST_F(DiskSpaceTest, EmptyListIsCompleteAndSufficientWithoutAnyQuery) {
    int insufficient = -1;
    ASSERT_EQ(check(insufficient), OKAY);
    EXPECT_EQ(insufficient, 0);
    EXPECT_TRUE(diskQueries.empty());
    EXPECT_TRUE(issues->codes.empty());
    EXPECT_EQ(check(insufficient, kDefaultThresholdMB, 0), NOT_OKAY);
    EXPECT_EQ(itunesZelp_ProcessCheckDiskSpace(nullptr, 0, 256, 500, insufficient), NOT_OKAY);
}

// A failing query ends the check with NOT_OKAY, its own trace line and the
// check's, and no message to the user.
TEST_F(DiskSpaceTest, FailingQueriesEndTheCheckWithTheirTraceLines) {
    drivesByFolder();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string line;
    };
    const std::string calc = "            itunesZelp_CalcProcessingSpaceNeededForAllDrives: ";
    const std::string missing = (music / "a/missing.mp3").string();
    const Case cases[] = {
        {"song file missing", [&] { song("a/missing.mp3", 60, false); },
         calc + "_wstati64(" + missing + ") fails"},
        {"disk figures unreadable", [&] { song("nodisk/song.mp3", 60); },
         calc + "operatingSystemGetDiskInfo() fails on /nodisk/"},
        {"no enhancer",
         [&] {
             song("a/song.mp3", 60);
             engine.enhancer = nullptr;
         },
         calc + "processWavGetProjectedWAVFileSizeInBytes() fails"},
        {"song gone from the library",
         [&] {
             listed(TrackIds{1, 1, 999999, 999999});
         },
         calc + "itunesSdkGetFullpathFromIDs() fails"},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(engine.runMutex);
            engine.processingList.clear();
        }
        engine.enhancer = enhancer.get();
        disks = {{"/a/", {1000000 * kMB, 1000000 * kMB}}};
        trace.clear();
        issues->codes.clear();
        c.arrange();
        int insufficient = -1;
        EXPECT_EQ(check(insufficient), NOT_OKAY) << c.what;
        EXPECT_TRUE(trace.has(c.line)) << c.what << ": " << c.line;
        EXPECT_TRUE(
            trace.has("         itunesZelp_ProcessCheckDiskSpace: "
                      "itunesZelp_CalcProcessingSpaceNeededForAllDrives() fails"))
            << c.what;
        EXPECT_TRUE(issues->codes.empty()) << c.what;
    }
}
