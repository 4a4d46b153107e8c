// Check and insert over every file of the shared corpus (real MP3 and MP4
// files from other tag libraries' test suites): no crash, no hang, and each
// file either signed validly or refused with a result code.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/tag_fixtures.h"
#include "tags/tags_check.h"
#include "tags/tool_runs.h"

namespace {

const std::string kMarker = "izel.example 1.0";

std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    for (const char* folder : {"mp3", "mp4"}) {
        const std::filesystem::path dir = std::filesystem::path(IZEL_TAGS_CORPUS) / folder;
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string baseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A signed MP4 copy is judged against its source: same size and media bytes,
// the same atom tree with the uuid added as meta's last child, and no tool
// finds more to complain about than in the source.
void judgeMp4(const std::string& source, const std::string& out) {
    const Bytes in = readBytes(source);
    const Bytes signedBytes = readBytes(out);
    ASSERT_EQ(signedBytes.size(), in.size());
    std::string tree = mp4Tree(in);
    const std::string tail = "ilst free]]] free mdat";
    const std::size_t at = tree.find(tail);
    ASSERT_NE(at, std::string::npos) << tree;
    tree.replace(at, tail.size(), "ilst free uuid]]] free mdat");
    EXPECT_EQ(mp4Tree(signedBytes), tree);
    const AtomPlace mdat = mp4Find(in, "mdat");
    EXPECT_TRUE(std::equal(in.begin() + mdat.offset, in.end(), signedBytes.begin() + mdat.offset));

    std::string sourceErrors, signedErrors;
    EXPECT_EQ(decodePcm(out, &signedErrors), decodePcm(source, &sourceErrors));
    if (sourceErrors.empty()) {
        EXPECT_EQ(signedErrors, "");
    }
    if (probeErrors(source).empty()) {
        EXPECT_EQ(probeErrors(out), "");
    }
    EXPECT_EQ(mutagenTags(out), mutagenTags(source));
    EXPECT_TRUE(contains(mutagenAtoms(out), "moov.udta.meta.uuid 56"));

    int has = 0, code = 0;
    unsigned char flags[4] = {};
    EXPECT_EQ(TagsMp4CheckZELTag(out, &has, &code, flags), OKAY);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(flags[0], 3);
}

// A signed MP3 copy: the tag grew by the two frames, the bytes behind it are
// unchanged, mutagen reads every old frame and the new ones wherever it read
// the source, and ffmpeg decodes the same.
void judgeMp3(const std::string& source, const std::string& out, std::int32_t kind) {
    const Bytes in = readBytes(source);
    const Bytes signedBytes = readBytes(out);
    const std::uint32_t growth = kind <= 6 ? 118 : 126;
    ASSERT_EQ(signedBytes.size(), in.size() + growth);
    EXPECT_EQ(id3TagSize(signedBytes), id3TagSize(in) + growth);
    const std::size_t behindOld = 10 + id3TagSize(in);
    const std::size_t behindNew = 10 + id3TagSize(signedBytes);
    EXPECT_TRUE(std::equal(in.begin() + static_cast<std::ptrdiff_t>(behindOld), in.end(),
                           signedBytes.begin() + static_cast<std::ptrdiff_t>(behindNew)));

    const std::vector<std::string> before = lines(mutagenId3(source));
    if (!before.empty() && before.front() == std::to_string(behindOld)) {
        const std::vector<std::string> after = lines(mutagenId3(out));
        ASSERT_EQ(after.size(), 2u) << ::testing::PrintToString(after);
        EXPECT_EQ(after.front(), std::to_string(behindNew));
        // Every old frame key is still there, and COMM and UFID were added.
        std::string keys = after.back();
        for (std::string key : {std::string("'COMM:ZEL UUID 0e5459cfb1fd5031b4edc20a63df0af9:eng'"),
                                std::string("'UFID:http://www.izel.example'")})
            EXPECT_NE(keys.find(key), std::string::npos) << keys;
        std::string old = before.back().substr(1, before.back().size() - 2);
        for (std::size_t pos = 0; pos < old.size();) {
            std::size_t end = old.find("', '", pos);
            std::string key = old.substr(pos, end == std::string::npos ? end : end + 1 - pos);
            if (key.front() != '\'')
                key = "'" + key;
            EXPECT_NE(keys.find(key), std::string::npos) << key << " lost from " << keys;
            pos = end == std::string::npos ? old.size() : end + 3;
        }
    }
    std::string sourceErrors, signedErrors;
    EXPECT_EQ(decodePcm(out, &signedErrors), decodePcm(source, &sourceErrors));
    if (sourceErrors.empty()) {
        EXPECT_EQ(signedErrors, "");
    }
    if (probeErrors(source).empty()) {
        EXPECT_EQ(probeErrors(out), "");
    }

    int has = 0, code = 0;
    unsigned char flags[4] = {};
    EXPECT_EQ(TagsMp3CheckZELTag(out, &has, &code, flags), OKAY);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(flags[0], 3);
}

}  // namespace

TEST(TagsCorpus, EveryFileSignedValidlyOrRefused) {
    const std::vector<std::string> files = corpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << IZEL_TAGS_CORPUS;
    TempFolder folder;
    const std::string izel = quote(IZEL_BINARY);
    std::set<std::string> signedMp4, signedMp3;
    for (const std::string& source : files) {
        const std::string name = baseName(source);
        SCOPED_TRACE(name);

        // The checks, whatever the extension.
        int has = 0, mp4CheckCode = 0, mp3CheckCode = 0, both = 0, checked = 0;
        unsigned char flags[4];
        const int mp4Check = TagsMp4CheckZELTag(source, &has, &mp4CheckCode, flags);
        EXPECT_EQ(has, 0);
        const int mp3Check = TagsMp3CheckZELTag(source, &has, &mp3CheckCode, flags);
        EXPECT_EQ(has, 0);
        TagsCheckZELTag(source, &has, &both, &checked);

        // Both writers, whatever the extension.
        const std::string mp4Out = folder.file(name + ".signed.m4a");
        std::int32_t mp4Code = 0;
        const int mp4Status = TagsMp4InsertZELTag(source, mp4Out, kMarker, 1, &mp4Code);
        if (mp4Status == OKAY && mp4Code == kMp4Inserted) {
            signedMp4.insert(name);
            judgeMp4(source, mp4Out);
        } else {
            EXPECT_FALSE(fileExists(mp4Out)) << "MP4 result " << mp4Code;
        }
        const std::string mp3Out = folder.file(name + ".signed.mp3");
        Mp3InsertResult mp3Result;
        const int mp3Status = TagsMp3InsertZELTag(source, mp3Out, kMarker, 1, &mp3Result);
        if (mp3Status == OKAY && mp3Result.resultCode >= 4 && mp3Result.resultCode <= 8) {
            signedMp3.insert(name);
            judgeMp3(source, mp3Out, mp3Result.resultCode);
        } else {
            EXPECT_FALSE(fileExists(mp3Out)) << "MP3 result " << mp3Result.resultCode;
        }
        std::printf("%-70s check mp4 %d/%d mp3 %d/%d insert mp4 %d/%d mp3 %d/%d\n", name.c_str(),
                    mp4Check, mp4CheckCode, mp3Check, mp3CheckCode, mp4Status, mp4Code, mp3Status,
                    mp3Result.resultCode);

        // The command, which must end by itself with a status, never a signal.
        ToolRun r = run(bounded(izel + " tag check " + quote(source) + " 2>/dev/null"));
        EXPECT_TRUE(r.exited && (r.code == 0 || r.code == 1)) << "check exit " << r.code;
        EXPECT_EQ(r.out.rfind(source + "\t", 0), 0u) << r.out;
        const std::string extension = tagsLowerExtension(source);
        const std::string out = folder.file("cli." + extension);
        r = run(bounded(izel + " tag insert " + quote(source) + " " + quote(out) + " 2>/dev/null"));
        const bool signable = extension == "mp3" || extension == "m4a";
        EXPECT_TRUE(r.exited && (signable ? (r.code == 0 || r.code == 1) : r.code == 2))
            << "insert exit " << r.code;
        EXPECT_EQ(fileExists(out), r.code == 0);
        std::remove(out.c_str());
    }
    // The files in the layout a music player writes are signed.
    for (const char* name :
         {"made__itunes-layout_aac_nonascii.m4a", "made__itunes-layout_from_mutagen_has-tags.m4a",
          "mutagen__alac.m4a", "taglib__empty_alac.m4a"})
        EXPECT_EQ(signedMp4.count(name), 1u) << name;
    for (const char* name :
         {"mutagen__silence-44-s.mp3", "mutagen__id3v22-test.mp3", "taglib__itunes10.mp3"})
        EXPECT_EQ(signedMp3.count(name), 1u) << name;
}
