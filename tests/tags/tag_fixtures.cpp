/*
 * Helpers for the tag tests: whole-file reads and writes, a self-deleting temporary folder,
 * big-endian byte builders for MP4 atoms and ID3v2 pieces, and a small atom-tree reader.
 * forEachAtom walks the sibling atoms of one byte range. describe, shiftChunkOffsets and mp4Find
 * build on it and descend into the types listed by isContainer; meta's children start 12 bytes in
 * rather than 8. Mp4Fixture::build assembles a file from the fixture's fields and, when
 * trakPayloadOffset is set, rewrites the stco entries so they point at the payload's new place.
 */
#include "tags/tag_fixtures.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector, since the iterators meet at once.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    // Truncates any earlier content; a failed open also leaves the stream bad and so throws below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
    struct stat info;
    // Any path stat can reach counts, directories included.
    return stat(path.c_str(), &info) == 0;
}

TempFolder::TempFolder() {
    // An unset or empty TMPDIR falls back to /tmp.
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/izel-tags-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Removal errors are swallowed so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    // The order of the names is unspecified; callers compare counts or sort them.
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    return names;
}

Bytes be32(std::uint32_t value) {
    // Most significant byte first: 0x01020304 gives 01 02 03 04.
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes mp4Atom(const std::string& type, const Bytes& content) {
    // The size field includes the 8-byte header, so 4 bytes of content give a size of 12.
    return concat({be32(static_cast<std::uint32_t>(content.size() + 8)), bytesOf(type), content});
}

Bytes mp4TextItem(const std::string& type, const std::string& text) {
    // The data atom's content is be32(1), be32(0) and the text; "Fixture song" gives a 28-byte
    // data atom inside a 36-byte item.
    return mp4Atom(type, mp4Atom("data", concat({be32(1), be32(0), bytesOf(text)})));
}

Bytes mp4Ftyp(const std::string& major, const std::string& second, const std::string& first,
              const std::string& third) {
    // Compatible brands are laid out as first, second, third, even though second is the earlier
    // parameter. With 4-character brands the atom is 8 + 24 = 32 bytes.
    return mp4Atom("ftyp", concat({bytesOf(major), be32(0), bytesOf(first), bytesOf(second),
                                   bytesOf(third), be32(0)}));
}

namespace {

std::uint32_t getBe32(const Bytes& b, std::size_t at) {
    // The caller must make sure bytes at..at+3 exist.
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

void putBe32(Bytes& b, std::size_t at, std::uint32_t value) {
    Bytes v = be32(value);
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Header of an atom of any size (content zero), even sizes below 8.
Bytes paddingAtom(std::uint32_t size) {
    // Sizes up to 8 still produce only the 8-byte header. A size of 64 gives the header plus 56
    // zero bytes.
    Bytes atom = concat({be32(size), bytesOf("free")});
    if (size > 8)
        atom.resize(size, 0);
    return atom;
}

bool isContainer(const std::string& type) {
    return type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl" ||
           type == "udta" || type == "dinf" || type == "edts" || type == "meta";
}

// Calls visit(type, offset, size) for each child in [begin, end); stops at the
// first one that does not fit, answering false.
template <typename Visit>
bool forEachAtom(const Bytes& file, std::size_t begin, std::size_t end, Visit visit) {
    std::size_t pos = begin;
    while (pos < end) {
        // Trailing bytes too short for a header end the walk without a visit.
        if (end - pos < 8)
            return false;
        const std::uint32_t size = getBe32(file, pos);
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                               file.begin() + static_cast<std::ptrdiff_t>(pos + 8));
        // Sizes 0 and 1 fall below 8 and count as not fitting, just like a size that overruns the
        // range.
        if (size < 8 || size > end - pos) {
            visit(type, pos, size, false);
            return false;
        }
        visit(type, pos, size, true);
        // Each step advances by at least 8 bytes, so the loop ends.
        pos += size;
    }
    return true;
}

void describe(const Bytes& file, std::size_t begin, std::size_t end, std::string& out) {
    bool first = true;
    const bool whole =
        forEachAtom(file, begin, end,
                    [&](const std::string& type, std::size_t pos, std::uint32_t size, bool ok) {
                        if (!first)
                            out += ' ';
                        first = false;
                        out += type;
                        if (!ok) {
                            // "?" marks a size of 0 or 1; "!" marks any other atom that does not
                            // fit.
                            out += size <= 1 ? "?" : "!";
                            return;
                        }
                        if (isContainer(type)) {
                            const std::size_t skip = type == "meta" ? 12 : 8;
                            out += '[';
                            // A meta atom of 8 to 11 bytes has no room for its version and flags,
                            // so it is marked "!" instead of being walked.
                            if (size >= skip)
                                describe(file, pos + skip, pos + size, out);
                            else
                                out += '!';
                            out += ']';
                        }
                    });
    // Covers a walk that stopped without the visitor marking it, such as 3 stray bytes after mdat,
    // which give "mdat!". A "!" or "?" the visitor already appended is not doubled.
    if (!whole && (out.empty() || (out.back() != '!' && out.back() != '?')))
        out += '!';
}

// Adds delta to every entry of the stco tables inside a trak atom.
void shiftChunkOffsets(Bytes& trak, std::size_t begin, std::size_t end, std::int64_t delta) {
    forEachAtom(trak, begin, end,
                [&](const std::string& type, std::size_t pos, std::uint32_t size, bool ok) {
                    if (!ok)
                        return;
                    if (type == "stco") {
                        // The entry count sits after the 8-byte header and 4 bytes of version and
                        // flags; the entries start at +16.
                        const std::uint32_t count = getBe32(trak, pos + 12);
                        for (std::uint32_t i = 0; i < count; ++i) {
                            const std::size_t at = pos + 16 + 4 * std::size_t{i};
                            // The sum is truncated to 32 bits, so a negative delta wraps.
                            putBe32(trak, at,
                                    static_cast<std::uint32_t>(getBe32(trak, at) + delta));
                        }
                    } else if (isContainer(type)) {
                        // Always skips 8 bytes here, meta included.
                        shiftChunkOffsets(trak, pos + 8, pos + size, delta);
                    }
                });
}

}  // namespace

// The fixture's media is 4000 generated bytes from seed 7, so builds repeat exactly.
Mp4Fixture::Mp4Fixture() : mdatPayload(fakeAudio(4000, 7)) {}

Bytes Mp4Fixture::build() const {
    const Bytes hdlr = mp4Atom("hdlr", concat({be32(0), be32(0), bytesOf("mdir"), bytesOf("appl"),
                                               be32(0), be32(0), Bytes{0}}));
    const Bytes metaFree = paddingAtom(metaFreeSize);
    const Bytes meta =
        mp4Atom("meta", freeBeforeIlst ? concat({be32(0), hdlr, metaFree, ilst, metaTail})
                                       : concat({be32(0), hdlr, ilst, metaFree, metaTail}));
    const Bytes udta = mp4Atom("udta", concat({meta, udtaTail}));
    const Bytes topFree = withTopFree ? paddingAtom(topFreeSize) : Bytes{};
    Bytes movedTrak = trak;
    if (trakPayloadOffset >= 0) {
        // movedTrak has the same size as trak, so moov's size can be known before the offsets are
        // shifted.
        const std::int64_t moovSize = 8 + mvhd.size() + trak.size() + udta.size() + moovTail.size();
        // The payload follows ftyp, moov, the optional top free atom and mdat's own 8-byte header.
        const std::int64_t payload = ftyp.size() + moovSize + topFree.size() + 8;
        // The delta is the new payload offset minus the old one, added to every stco entry.
        shiftChunkOffsets(movedTrak, 8, movedTrak.size(), payload - trakPayloadOffset);
    }
    const Bytes moov = mp4Atom("moov", concat({mvhd, movedTrak, udta, moovTail}));
    return concat({ftyp, moov, topFree, mp4Atom("mdat", mdatPayload)});
}

std::int64_t Mp4Fixture::mdatOffset() const {
    // Rebuilds the whole file just to locate mdat.
    return mp4Find(build(), "mdat").offset;
}

Mp4Fixture mp4FixtureFrom(const Bytes& file) {
    Mp4Fixture fixture;
    AtomPlace moov = mp4Find(file, "moov");
    AtomPlace mvhd = mp4Find(file, "moov.mvhd");
    AtomPlace trak = mp4Find(file, "moov.trak");
    AtomPlace mdat = mp4Find(file, "mdat");
    // A size of 0 is mp4Find's answer for a missing atom, so any missing part throws.
    if (moov.size == 0 || mvhd.size == 0 || trak.size == 0 || mdat.size == 0)
        throw std::runtime_error("not a plain MP4 file");
    auto slice = [&](AtomPlace place, std::int64_t skip) {
        // A skip of 8 drops mdat's header and keeps only its payload.
        return Bytes(file.begin() + place.offset + skip, file.begin() + place.offset + place.size);
    };
    fixture.mvhd = slice(mvhd, 0);
    fixture.trak = slice(trak, 0);
    fixture.mdatPayload = slice(mdat, 8);
    // Recording the old payload offset lets build() move the trak's chunk offsets onto the new
    // layout.
    fixture.trakPayloadOffset = mdat.offset + 8;
    return fixture;
}

std::string mp4Tree(const Bytes& file) {
    std::string out;
    describe(file, 0, file.size(), out);
    return out;
}

AtomPlace mp4Find(const Bytes& file, const std::string& path) {
    std::size_t begin = 0;
    std::size_t end = file.size();
    AtomPlace place;
    std::size_t start = 0;
    // Each dot-separated name is searched among the children of the previous match. For
    // "moov.udta.meta", moov is found at top level, udta inside moov, and meta inside udta, and
    // meta's place is returned.
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        // A length of npos takes the rest of the path for the last name.
        const std::string want = path.substr(start, dot == std::string::npos ? dot : dot - start);
        AtomPlace found;
        forEachAtom(file, begin, end,
                    [&](const std::string& type, std::size_t pos, std::uint32_t size, bool ok) {
                        // Keeps only the first fitting atom of the wanted type; misfits are
                        // ignored.
                        if (ok && found.size == 0 && type == want)
                            found = {static_cast<std::int64_t>(pos), size};
                    });
        // Any step without a match makes the whole path absent, with size 0.
        if (found.size == 0)
            return {};
        place = found;
        // The next search begins inside the match; for meta it also skips the version and flags.
        begin = static_cast<std::size_t>(found.offset) + (want == "meta" ? 12 : 8);
        end = static_cast<std::size_t>(found.offset) + found.size;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return place;
}

Bytes syncSafe(std::uint32_t value) {
    // Seven bits per byte with the high bit clear: 200 gives 00 00 01 48.
    return {static_cast<unsigned char>((value >> 21) & 0x7f),
            static_cast<unsigned char>((value >> 14) & 0x7f),
            static_cast<unsigned char>((value >> 7) & 0x7f),
            static_cast<unsigned char>(value & 0x7f)};
}

Bytes id3Header(int version, unsigned char flags, std::uint32_t size) {
    // "ID3", the major version, a zero revision byte, the flags and a sync-safe size.
    return concat(
        {bytesOf("ID3"), Bytes{static_cast<unsigned char>(version), 0, flags}, syncSafe(size)});
}

Bytes id3TextFrame(int version, const std::string& id, const std::string& text) {
    // A leading 0 byte precedes the text.
    const Bytes content = concat({Bytes{0}, bytesOf(text)});
    const std::uint32_t size = static_cast<std::uint32_t>(content.size());
    // Version 2 has a 3-character id and a 3-byte big-endian size with no flag bytes. "TT2" with
    // "Hi" gives TT2 00 00 03 00 'H' 'i'.
    if (version == 2) {
        Bytes sizeBytes = be32(size);
        return concat({bytesOf(id), Bytes(sizeBytes.begin() + 1, sizeBytes.end()), content});
    }
    // Version 4 writes the size sync-safe and version 3 writes it as plain be32; both are followed
    // by two zero flag bytes.
    return concat({bytesOf(id), version == 4 ? syncSafe(size) : be32(size), Bytes{0, 0}, content});
}

Bytes fakeAudio(std::size_t size, unsigned seed) {
    Bytes audio(size);
    // The seed is mixed into the starting state so different seeds give different sequences, while
    // the same seed repeats its bytes.
    unsigned state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The 0xfe mask clears the low bit, so no byte is ever 0xFF.
        audio[i] = static_cast<unsigned char>((state >> 16) & 0xfe);
    }
    return audio;
}
