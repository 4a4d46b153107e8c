// libFuzzer target over the tag checks and writers: every input is written to
// a file and run through both checks and both writers. A signed copy must
// keep the size rules of its format (an MP3 signed before may lose its
// earlier signature's frames); anything else must be refused with nothing
// written. The media host's details writer then rebuilds the input's ID3v2
// tag: a tag that checked as signed must still check as signed, with the
// same flags, and the rebuilt tag stays within its size limit.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mediahost/id3_details.h"
#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/signature.h"
#include "tags/tags_check.h"

namespace {

std::string scratchFolder() {
    const char* shm = "/dev/shm";
    const char* tmp = getenv("TMPDIR");
    std::string base = access(shm, W_OK) == 0 ? shm : (tmp != nullptr ? tmp : "/tmp");
    return base + "/izel-tags-fuzz-" + std::to_string(getpid());
}

// Whether the input holds the text of one of our frames anywhere.
bool holds(const std::uint8_t* data, std::size_t size, std::string_view text) {
    return std::string_view(reinterpret_cast<const char*>(data), size).find(text) !=
           std::string_view::npos;
}

long sizeOf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Rebuilds the tag with a track's details and checks the result as the
// signature check sees it.
void rebuildDetails(const std::uint8_t* data, std::size_t size, int signedBefore,
                    const unsigned char flagsBefore[4], const std::string& path) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TrackInfo info;
    info.name = "Name";
    info.artist = "Artist";
    info.comment = "A comment";
    info.year = 1999;
    info.trackNumber = 3;
    mediahost::ArtworkRec art;
    art.format = ITArtworkFormatPNG;
    art.bytes = "\x89PNG\r\n\x1a\n" + std::string(64, 'p');
    mediahost::Id3Rebuild out;
    std::string why;
    if (!mediahost::rebuildId3Tag(bytes, info, {art}, out, why))
        return;
    if (out.tag.size() > mediahost::kMaxId3DetailsBytes + 10 || out.oldTagBytes > size)
        std::abort();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(out.tag.data(), 1, out.tag.size(), f);
    std::fwrite(data + out.oldTagBytes, 1, size - out.oldTagBytes, f);
    std::fclose(f);
    int has = 0, code = 0;
    unsigned char flags[4];
    TagsMp3CheckZELTag(path, &has, &code, flags);
    if (signedBefore == 1 && flagsBefore[0] == 3 && (has != 1 || flags[0] != 3))
        std::abort();  // the signature did not survive the details
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string base = scratchFolder();
    const std::string input = base + ".in";
    const std::string m4a = base + ".m4a";
    const std::string mp3 = base + ".mp3";
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    int has = 0, code = 0, both = 0, checked = 0, signedBefore = 0;
    unsigned char flags[4];
    TagsMp4CheckZELTag(input, &has, &code, flags);
    TagsMp3CheckZELTag(input, &signedBefore, &code, flags);
    const unsigned char flagsBefore[4] = {flags[0], flags[1], flags[2], flags[3]};
    std::rename(input.c_str(), m4a.c_str());
    TagsCheckZELTag(m4a, &has, &both, &checked);
    std::rename(m4a.c_str(), input.c_str());

    std::int32_t mp4Code = 0;
    const int mp4Status = TagsMp4InsertZELTag(input, m4a, "izel.example 1.0", 1, &mp4Code);
    const long mp4Size = sizeOf(m4a);
    if (mp4Status == OKAY && mp4Code == 10) {
        if (mp4Size != static_cast<long>(size))
            std::abort();  // the file size must not change
        TagsMp4CheckZELTag(m4a, &has, &code, flags);
        if (has != 1 || flags[0] != 3)
            std::abort();
    } else if (mp4Size != -1) {
        std::abort();  // refused, yet something was written
    }
    std::remove(m4a.c_str());

    Mp3InsertResult result;
    const int mp3Status = TagsMp3InsertZELTag(input, mp3, "izel.example 1.0", 1, &result);
    const long mp3Size = sizeOf(mp3);
    if (mp3Status == OKAY && result.resultCode >= 4 && result.resultCode <= 8) {
        // The two frames are added; frames of ours from an earlier signing
        // (our comment or identifier anywhere in the tag, even one that did
        // not check as signed) are taken out first.
        const long grown = static_cast<long>(size) + (result.resultCode <= 6 ? 118 : 126);
        const bool mayHoldOurs = signedBefore != 0 || holds(data, size, kTagsUuidDescription) ||
                                 holds(data, size, kTagsOwnerUrl);
        if (mayHoldOurs ? mp3Size > grown : mp3Size != grown)
            std::abort();
        TagsMp3CheckZELTag(mp3, &has, &code, flags);
        if (has != 1 || flags[0] != 3)
            std::abort();
    } else if (mp3Size != -1) {
        std::abort();
    }
    std::remove(mp3.c_str());
    rebuildDetails(data, size, signedBefore, flagsBefore, mp3);
    std::remove(input.c_str());
    return 0;
}
