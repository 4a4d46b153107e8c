// The engine puts a writer's copy in the song's place only on OKAY with a
// success code (10 for MP4, a kind 4 to 8 for MP3), so a failing writer must
// never hand back a success code, and must leave nothing at the destination.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/tag_fixtures.h"

namespace {

// Both writers get this same marker string, and no case checks its content.
const std::string kMarker = "izel.example 1.0";

// One format under test: the bytes written as its input, a predicate that decides whether a result
// code counts as success, and a function that runs the writer and reports both its status and its
// code.
struct Writer {
    const char* name;
    const char* extension;
    Bytes source;
    bool (*success)(int code);
    // Returns the writer's status and stores its result code through `code`.
    int (*write)(const std::string& from, const std::string& to, int* code);
};

// The result starts at 0 and is copied out whatever the status, so a failed call is checked
// against any code it left behind.
int writeMp4(const std::string& from, const std::string& to, int* code) {
    std::int32_t result = 0;
    const int status = TagsMp4InsertZELTag(from, to, kMarker, 1, &result);
    *code = result;
    return status;
}

// The MP3 success check looks only at `resultCode`, which is copied out even when the status is
// NOT_OKAY.
int writeMp3(const std::string& from, const std::string& to, int* code) {
    Mp3InsertResult result;
    const int status = TagsMp3InsertZELTag(from, to, kMarker, 1, &result);
    *code = result.resultCode;
    return status;
}

Bytes mp3Source() {
    // The frame is zero-padded to 600 bytes, and the header declares that padded size; with 4000
    // audio bytes after it the file exceeds the 2048-byte limit case.
    Bytes frames = id3TextFrame(3, "TIT2", "A song");
    frames.resize(600, 0);
    return concat(
        {id3Header(3, 0, static_cast<std::uint32_t>(frames.size())), frames, fakeAudio(4000)});
}

Bytes mp4Source() {
    Mp4Fixture fixture;
    // A 4000-byte mdat payload makes the MP4 exceed the 2048-byte limit as well, so that case
    // stops mid-write.
    fixture.mdatPayload = fakeAudio(4000);
    return fixture.build();
}

}  // namespace

TEST(TagWriters, NotOkayNeverCarriesASuccessCode) {
    const std::vector<Writer> writers = {
        {"MP4", "m4a", mp4Source(), [](int code) { return code == kMp4Inserted; }, writeMp4},
        {"MP3", "mp3", mp3Source(), [](int code) { return code >= 4 && code <= 8; }, writeMp3},
    };
    struct Case {
        const char* name;
        bool sourceThere;
        const char* destinationFolder;
        rlim_t fileSizeLimit;  // RLIM_INFINITY: none
        int status;
    };
    // "no destination folder" aims `to` into a subfolder that is never created; 2048 lets part of
    // the output be written, while 0 allows none.
    const std::vector<Case> cases = {
        {"written", true, "", RLIM_INFINITY, OKAY},
        {"no source", false, "", RLIM_INFINITY, NOT_OKAY},
        {"no destination folder", true, "missing/", RLIM_INFINITY, NOT_OKAY},
        {"disk full half way", true, "", 2048, NOT_OKAY},
        {"disk full at once", true, "", 0, NOT_OKAY},
    };
    for (const Writer& w : writers) {
        for (const Case& c : cases) {
            // A fresh folder for each writer and case pair keeps the entry count below limited to
            // this one write.
            TempFolder folder;
            const std::string from = folder.file(std::string("in.") + w.extension);
            const std::string to = folder.path() + "/" + c.destinationFolder + "out." + w.extension;
            if (c.sourceThere)
                writeBytes(from, w.source);
            // The write runs under the RLIMIT_FSIZE limit; out[0] carries the status and out[1]
            // the result code back through `outcome.values`.
            const ChildOutcome outcome =
                runLimited(RLIMIT_FSIZE, c.fileSizeLimit,
                           [&](std::array<int, 3>& out) { out[0] = w.write(from, to, &out[1]); });
            const std::string label = std::string(w.name) + ": " + c.name;
            // The writer must return for its values to be checked; otherwise this test stops at
            // the first such pair.
            ASSERT_TRUE(outcome.exited) << label;
            EXPECT_EQ(outcome.values[0], c.status) << label;
            // The code must count as success exactly when the status is OKAY, in both directions.
            EXPECT_EQ(w.success(outcome.values[1]), c.status == OKAY)
                << label << ": code " << outcome.values[1];
            EXPECT_EQ(fileExists(to), c.status == OKAY) << label;
            // For example, "disk full half way" expects 1 + 0 = 1 entry, only the source, so a
            // partial or temporary file left behind makes it 2.
            EXPECT_EQ(folder.entries().size(), (c.sourceThere ? 1u : 0u) + (c.status == OKAY))
                << label << ": a temporary file was left";
        }
    }
}
