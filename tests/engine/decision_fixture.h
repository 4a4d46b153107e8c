#pragma once

// Tests of the processing decision and the selection analysis against the
// real media host: library entries made from stored details (bit rate,
// sample rate, artist, ...) whose files are small generated MP3 and MP4
// files, signed by the tag writers where a test wants an enhanced song.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/zelp_engine.h"
#include "engine_fixture.h"
#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/signature.h"

namespace decisiontest {

using Bytes = std::vector<unsigned char>;

inline Bytes be32(std::uint32_t v) {
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}
inline Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes atom(const std::string& type, const Bytes& content) {
    return join({be32(static_cast<std::uint32_t>(content.size() + 8)), text(type), content});
}
inline Bytes noise(std::size_t size) {
    Bytes out(size);
    unsigned state = 12345;
    for (auto& b : out) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>((state >> 16) & 0xfe);
    }
    return out;
}

// An MP4 file in the layout the signature writer takes:
// ftyp moov{mvhd trak udta{meta{hdlr ilst free}}} free mdat.
inline Bytes mp4File() {
    const Bytes hdlr =
        atom("hdlr", join({be32(0), be32(0), text("mdir"), text("appl"), be32(0), be32(0), {0}}));
    const Bytes ilst =
        atom("ilst", atom("\xa9nam", atom("data", join({be32(1), be32(0), text("A song")}))));
    const Bytes meta = atom("meta", join({be32(0), hdlr, ilst, atom("free", Bytes(56, 0))}));
    const Bytes moov =
        atom("moov", join({atom("mvhd", Bytes(100, 0)), atom("trak", atom("tkhd", Bytes(84, 0))),
                           atom("udta", meta)}));
    const Bytes ftyp = atom(
        "ftyp", join({text("M4A "), be32(0), text("M4A "), text("mp42"), text("isom"), be32(0)}));
    return join({ftyp, moov, atom("free", Bytes(1016, 0)), atom("mdat", noise(4000))});
}

// An MP3 file: an ID3v2.3 tag with a title and padding, then audio bytes.
inline Bytes mp3File() {
    const Bytes title = join({text("TIT2"), be32(7), {0, 0}, {0}, text("A song")});
    const Bytes tag = join({title, Bytes(200, 0)});
    const std::uint32_t size = static_cast<std::uint32_t>(tag.size());
    const Bytes header = join({text("ID3"),
                               {3, 0, 0},
                               {static_cast<unsigned char>((size >> 21) & 0x7f),
                                static_cast<unsigned char>((size >> 14) & 0x7f),
                                static_cast<unsigned char>((size >> 7) & 0x7f),
                                static_cast<unsigned char>(size & 0x7f)}});
    return join({header, tag, noise(3000)});
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// What lies at a song's location.
enum class Content {
    Plain,   // a file of its kind without the signature
    Signed,  // the same with the signature, both marker bits set
    Empty,   // a file of 0 bytes
    Absent,  // no file
};

struct Song {
    std::string name;
    std::string artist = "Artist";
    std::string album = "Album";
    std::string genre = "Rock";
    // File name in the music folder; empty: the entry has no location.
    std::string file;
    int bitRate = 128;
    int sampleRate = 44100;
    Content content = Content::Plain;
};

}  // namespace decisiontest

class DecisionHostTest : public EngineHostTest {
  protected:
    // Writes the song's file as asked and adds its library entry.
    TrackIds add(const decisiontest::Song& song) {
        using decisiontest::Content;
        TrackInfo info;
        info.name = song.name;
        info.artist = song.artist;
        info.album = song.album;
        info.genre = song.genre;
        info.bitRate = song.bitRate;
        info.sampleRate = song.sampleRate;
        if (!song.file.empty()) {
            info.location = at(song.file);
            writeContent(info.location, song.content);
        }
        return addTrack(info);
    }

    void writeContent(const std::string& path, decisiontest::Content content) {
        using namespace decisiontest;
        const std::string extension = path.substr(path.rfind('.') + 1);
        const bool mp4 = extension == "m4a" || extension == "m4p";
        switch (content) {
            case Content::Absent:
                return;
            case Content::Empty:
                writeFile(path, {});
                return;
            case Content::Plain:
                writeFile(path, mp4 ? mp4File() : mp3File());
                return;
            case Content::Signed: {
                const std::string plain = path + ".plain";
                writeFile(plain, mp4 ? mp4File() : mp3File());
                if (mp4) {
                    std::int32_t code = 0;
                    ASSERT_EQ(
                        TagsMp4InsertZELTag(plain, path, std::string(kTagsMarkerText), 1, &code),
                        OKAY);
                    ASSERT_EQ(code, 10);
                } else {
                    Mp3InsertResult result;
                    ASSERT_EQ(
                        TagsMp3InsertZELTag(plain, path, std::string(kTagsMarkerText), 1, &result),
                        OKAY);
                }
                std::filesystem::remove(plain);
                return;
            }
        }
    }

    void select(const std::vector<TrackIds>& songs) {
        std::vector<std::shared_ptr<IITTrack>> tracks;
        for (const TrackIds& ids : songs)
            tracks.push_back(trackOf(ids));
        ASSERT_EQ(control->SetSelection(tracks), S_OK);
    }
};
