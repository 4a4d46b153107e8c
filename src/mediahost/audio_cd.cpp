#include "audio_cd.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "mediahost/wav_header.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSectorBytes = CDIO_CD_FRAMESIZE_RAW;  // 2352: 588 stereo 16-bit frames
constexpr int kSectorsPerSecond = CDIO_CD_FRAMES_PER_SEC;

// libcdio's own log handler prints to stderr and ends the process on an
// error-level message (a folder given as an image is enough). One handler for
// the whole process replaces it; it hands the messages to the call running on
// the same thread, which may put them into its `why`.
thread_local std::string* t_messages = nullptr;

void keepMessage(cdio_log_level_t level, const char* message) {
    if (level < CDIO_LOG_WARN || message == nullptr || t_messages == nullptr)
        return;
    std::string text(message);
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text.empty())
        return;
    if (!t_messages->empty())
        *t_messages += "; ";
    *t_messages += text;
}

// Installs the handler and lets libcdio find its drivers once: cdio_init is
// not safe to run for the first time on two threads at once.
void prepareLibcdio() {
    static std::once_flag once;
    std::call_once(once, [] {
        cdio_log_set_handler(keepMessage);
        cdio_init();
    });
}

// cdio_open, one call at a time: libcdio's cue sheet and TOC parsers keep
// their place in the text with strtok, so two images opened at once on two
// threads misread each other.
CdIo_t* openSerially(const std::string& source, driver_id_t driver) {
    static std::mutex opening;
    std::lock_guard<std::mutex> lock(opening);
    return cdio_open(source.c_str(), driver);
}

// Collects libcdio's messages on this thread while it lives.
class MessageCapture {
  public:
    MessageCapture() : previous_(t_messages) { t_messages = &text_; }
    ~MessageCapture() { t_messages = previous_; }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // " (what libcdio said)", or nothing when it said nothing.
    std::string detail() const { return text_.empty() ? std::string() : " (" + text_ + ")"; }

  private:
    std::string text_;
    std::string* previous_;
};

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trackName(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "Track %02d", number);
    return text;
}

// Length of the UTF-8 sequence at `text[i]`, or 0 when it is not valid there.
size_t utf8Length(const std::string& text, size_t i) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return length;
}

// libcdio takes the text of a cue sheet for ISO-8859-1 and hands it over as
// UTF-8, so a cue sheet written in UTF-8 comes back encoded twice. When the
// text maps back to Latin-1 bytes that are themselves UTF-8 with more than
// ASCII in it, those bytes are the names as written.
std::string undoDoubleEncoding(const std::string& text) {
    std::string bytes;
    bool wide = false;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8Length(text, i);
        if (length == 0 || length > 2)
            return text;
        unsigned code = static_cast<unsigned char>(text[i]);
        if (length == 2) {
            code = (code & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            wide = true;
        }
        bytes += static_cast<char>(code);
        i += length;
    }
    if (!wide)
        return text;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = utf8Length(bytes, i);
        if (length == 0)
            return text;
        i += length;
    }
    return bytes;
}

// A cue sheet's FILE line: the file name (quoted or a single word) and type.
struct CueFile {
    std::string name, type;
};

bool readCueFiles(const std::string& path, std::vector<CueFile>& files, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read " + path;
        return false;
    }
    constexpr size_t kMaxLines = 10000;  // a cue sheet for 99 tracks is a few hundred
    size_t count = 0;
    for (std::string line; std::getline(in, line) && count < kMaxLines; ++count) {
        size_t pos = line.find_first_not_of(" \t\xEF\xBB\xBF");
        if (pos == std::string::npos || lower(line.substr(pos, 5)) != "file ")
            continue;
        pos = line.find_first_not_of(" \t", pos + 5);
        if (pos == std::string::npos)
            continue;
        CueFile file;
        size_t end;
        if (line[pos] == '"') {
            end = line.find('"', pos + 1);
            if (end == std::string::npos)
                continue;
            file.name = line.substr(pos + 1, end - pos - 1);
            ++end;
        } else {
            end = line.find_first_of(" \t", pos);
            file.name = line.substr(pos, end == std::string::npos ? end : end - pos);
        }
        if (end != std::string::npos) {
            const size_t typeStart = line.find_first_not_of(" \t\r", end);
            if (typeStart != std::string::npos) {
                const size_t typeEnd = line.find_first_of(" \t\r", typeStart);
                file.type = line.substr(
                    typeStart, typeEnd == std::string::npos ? typeEnd : typeEnd - typeStart);
            }
        }
        files.push_back(file);
    }
    return true;
}

// The source opened with libcdio. A cue sheet is opened through a private
// folder of links when its name does not lead libcdio to its BIN: libcdio
// reads the BIN named like the cue sheet, whatever its FILE line says.
class OpenDisc {
  public:
    OpenDisc() = default;
    OpenDisc(const OpenDisc&) = delete;
    OpenDisc& operator=(const OpenDisc&) = delete;
    ~OpenDisc() {
        if (cdio_ != nullptr)
            cdio_destroy(cdio_);
        if (!links_.empty()) {
            std::error_code ec;
            fs::remove_all(links_, ec);
        }
    }

    CdIo_t* cdio() const { return cdio_; }
    bool isDrive() const { return drive_; }

    bool open(const std::string& source, const MessageCapture& messages, std::string& why) {
        if (source.empty()) {
            why = "no disc image or drive given";
            return false;
        }
        std::error_code ec;
        const fs::file_status status = fs::status(source, ec);
        if (!fs::exists(status)) {
            why = "no such file or drive: " + source;
            return false;
        }
        if (fs::is_directory(status)) {
            why = source + " is a folder, not a disc image or drive";
            return false;
        }
        if (fs::is_block_file(status) || fs::is_character_file(status)) {
            drive_ = true;
            cdio_ = openSerially(source, DRIVER_DEVICE);
            if (cdio_ == nullptr) {
                why = "cannot open the drive " + source + messages.detail();
                return false;
            }
            const track_t count = cdio_get_num_tracks(cdio_);
            if (count == CDIO_INVALID_TRACK || count == 0) {
                why = "no disc in the drive " + source;
                return false;
            }
            return true;
        }
        if (fs::file_size(source, ec) == 0) {
            why = source + " is empty, not a disc image";
            return false;
        }
        if (lower(fs::path(source).extension().string()) == ".cue")
            return openCue(source, messages, why);
        cdio_ = openSerially(source, DRIVER_UNKNOWN);
        if (cdio_ == nullptr) {
            why = source + " is not a disc image (CUE/BIN, TOC or NRG) that can be read";
            return false;
        }
        return true;
    }

  private:
    bool openCue(const std::string& cue, const MessageCapture& messages, std::string& why) {
        std::vector<CueFile> files;
        if (!readCueFiles(cue, files, why))
            return false;
        if (files.empty()) {
            why = cue + " is not a cue sheet (it names no data file)";
            return false;
        }
        for (const CueFile& f : files) {
            if (f.name != files.front().name) {
                why = cue + " names several data files; only a single BIN file can be read";
                return false;
            }
            if (lower(f.type) != "binary") {
                why = cue + " refers to a " + (f.type.empty() ? "file of no type" : f.type) +
                      " file; only BINARY disc images can be read";
                return false;
            }
        }
        const fs::path cuePath = fs::absolute(cue);
        fs::path bin = fs::path(files.front().name);
        if (bin.is_relative())
            bin = cuePath.parent_path() / bin;
        std::error_code ec;
        if (!fs::is_regular_file(bin, ec)) {
            why = "the data file of " + cue + " is missing: " + bin.string();
            return false;
        }

        std::string opened = cue;
        fs::path expected = cuePath;
        expected.replace_extension(".bin");
        if (cuePath.extension() != ".cue" || !fs::equivalent(expected, bin, ec)) {
            std::string folder = (fs::temp_directory_path(ec) / "izel-cd-XXXXXX").string();
            if (ec || mkdtemp(folder.data()) == nullptr) {
                why = "cannot open " + cue + ": no room for a temporary folder";
                return false;
            }
            links_ = folder;
            fs::create_symlink(cuePath, links_ / "disc.cue", ec);
            if (!ec)
                fs::create_symlink(fs::absolute(bin), links_ / "disc.bin", ec);
            if (ec) {
                why = "cannot open " + cue + ": " + ec.message();
                return false;
            }
            opened = (links_ / "disc.cue").string();
        }
        cdio_ = openSerially(opened, DRIVER_BINCUE);
        if (cdio_ == nullptr) {
            why = cue + " is not a cue sheet that can be read" + messages.detail();
            return false;
        }
        return true;
    }

    CdIo_t* cdio_ = nullptr;
    fs::path links_;
    bool drive_ = false;
};

// The audio tracks and names of an opened disc.
bool readContents(const OpenDisc& opened, const std::string& source, CdDisc& disc,
                  std::string& why) {
    CdIo_t* cdio = opened.cdio();
    disc = CdDisc{};
    disc.source = source;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        why = opened.isDrive() ? "no disc in the drive " + source : source + " holds no tracks";
        return false;
    }
    cdtext_t* text = cdio_get_cdtext(cdio);
    const driver_id_t driver = cdio_get_driver_id(cdio);
    const bool fromTextFile = driver == DRIVER_BINCUE || driver == DRIVER_CDRDAO;
    auto field = [text, fromTextFile](cdtext_field_t which, track_t track) {
        const char* value = text != nullptr ? cdtext_get_const(text, which, track) : nullptr;
        if (value == nullptr)
            return std::string();
        return fromTextFile ? undoDoubleEncoding(value) : std::string(value);
    };
    disc.title = field(CDTEXT_FIELD_TITLE, 0);
    disc.performer = field(CDTEXT_FIELD_PERFORMER, 0);
    for (track_t t = first; t < first + count && t <= CDIO_CD_MAX_TRACKS; ++t) {
        if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO)
            continue;
        const lsn_t start = cdio_get_track_lsn(cdio, t);
        const lsn_t last = cdio_get_track_last_lsn(cdio, t);
        if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start)
            continue;  // a track the image has no audio for
        CdTrack track;
        track.number = t;
        track.title = field(CDTEXT_FIELD_TITLE, t);
        if (track.title.empty())
            track.title = trackName(t);
        track.performer = field(CDTEXT_FIELD_PERFORMER, t);
        track.firstLsn = start;
        track.sectors = last - start + 1;
        track.durationMs =
            static_cast<int32_t>(static_cast<int64_t>(track.sectors) * 1000 / kSectorsPerSecond);
        disc.tracks.push_back(std::move(track));
    }
    if (disc.tracks.empty()) {
        why = source + " holds no audio track";
        return false;
    }
    return true;
}

// The header of ripped audio: 16-bit 44100 Hz stereo, as on the disc.
std::array<uint8_t, mediahost::kWavHeaderBytes> cdWavHeader(uint32_t dataBytes) {
    return mediahost::wavHeader16(dataBytes, 2, 44100);
}

// The WAV being written, next to `output` under a temporary name; it takes
// the name `output` only when complete, and is removed otherwise.
class PartialFile {
  public:
    explicit PartialFile(const std::string& output) : output_(output) {}
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() {
        file_.reset();
        if (!path_.empty())
            std::remove(path_.c_str());
    }

    bool create(std::string& why) {
        std::string name = output_ + ".part-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            why = "cannot write " + output_ + ": " + std::strerror(errno);
            return false;
        }
        path_ = name;
        fchmod(fd, 0644);
        file_.reset(fdopen(fd, "wb"));
        if (!file_) {
            ::close(fd);
            why = "cannot write " + output_;
            return false;
        }
        return true;
    }

    FILE* get() const { return file_.get(); }

    bool commit(std::string& why) {
        const bool written = std::fflush(get()) == 0 && ::fsync(fileno(get())) == 0;
        const bool closed = std::fclose(file_.release()) == 0;
        if (!written || !closed) {
            why = "write error (disk full?)";
            return false;
        }
        if (std::rename(path_.c_str(), output_.c_str()) != 0) {
            why = "cannot write " + output_ + ": " + std::strerror(errno);
            return false;
        }
        path_.clear();
        return true;
    }

  private:
    std::string output_, path_;
    files::File file_;
};

// Paranoia's messages, taken from the drive and freed.
std::string takeErrors(cdrom_drive_t* drive) {
    std::string text;
    for (char* m : {cdio_cddap_errors(drive), cdio_cddap_messages(drive)}) {
        if (m == nullptr)
            continue;
        if (text.empty())
            text = m;
        cdio_cddap_free_messages(m);
    }
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text.empty() ? text : " (" + text + ")";
}

struct DriveCloser {
    void operator()(cdrom_drive_t* d) const { cdio_cddap_close_no_free_cdio(d); }
};
struct ParanoiaFree {
    void operator()(cdrom_paranoia_t* p) const { cdio_paranoia_free(p); }
};

}  // namespace

bool cdReadDisc(const std::string& source, CdDisc& disc, std::string& why) {
    prepareLibcdio();
    MessageCapture messages;
    OpenDisc opened;
    return opened.open(source, messages, why) && readContents(opened, source, disc, why);
}

bool cdRipTrack(const std::string& source, int trackNumber, const std::string& output,
                const MediaCodec::Progress& progress, std::string& why) {
    prepareLibcdio();
    MessageCapture messages;
    if (output.empty()) {
        why = "no output file given";
        return false;
    }
    OpenDisc opened;
    CdDisc disc;
    if (!opened.open(source, messages, why) || !readContents(opened, source, disc, why))
        return false;
    const auto track = std::find_if(disc.tracks.begin(), disc.tracks.end(),
                                    [&](const CdTrack& t) { return t.number == trackNumber; });
    if (track == disc.tracks.end()) {
        const track_t first = cdio_get_first_track_num(opened.cdio());
        const track_t count = cdio_get_num_tracks(opened.cdio());
        if (trackNumber >= first && trackNumber < first + count)
            why = "track " + std::to_string(trackNumber) + " of " + source + " is not audio";
        else
            why = source + " has no track " + std::to_string(trackNumber) + " (it has tracks " +
                  std::to_string(first) + " to " + std::to_string(first + count - 1) + ")";
        return false;
    }

    char* identifyMessages = nullptr;
    std::unique_ptr<cdrom_drive_t, DriveCloser> drive(
        cdio_cddap_identify_cdio(opened.cdio(), CDDA_MESSAGE_LOGIT, &identifyMessages));
    if (identifyMessages != nullptr)
        cdio_cddap_free_messages(identifyMessages);
    if (!drive) {
        why = "cannot read audio from " + source + messages.detail();
        return false;
    }
    cdio_cddap_verbose_set(drive.get(), CDDA_MESSAGE_LOGIT, CDDA_MESSAGE_LOGIT);
    if (cdio_cddap_open(drive.get()) != 0) {
        why = "cannot read audio from " + source + takeErrors(drive.get());
        return false;
    }
    // Paranoia guesses the drive's byte order from how smooth the samples look
    // and swaps when it guesses big-endian, which noise-like audio can make it
    // do. An image holds audio as written: little-endian, like CD-DA itself.
    if (!opened.isDrive())
        drive->bigendianp = 0;
    takeErrors(drive.get());  // the identification report, not needed

    std::unique_ptr<cdrom_paranoia_t, ParanoiaFree> paranoia(cdio_paranoia_init(drive.get()));
    if (!paranoia) {
        why = "cannot read audio from " + source;
        return false;
    }
    cdio_paranoia_modeset(paranoia.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    if (cdio_paranoia_seek(paranoia.get(), track->firstLsn, SEEK_SET) < 0) {
        why = "cannot seek to track " + std::to_string(trackNumber) + takeErrors(drive.get());
        return false;
    }

    PartialFile file(output);
    if (!file.create(why))
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(track->sectors) * kSectorBytes;
    std::array<uint8_t, mediahost::kWavHeaderBytes> header =
        cdWavHeader(0);  // sizes are set once the audio is in
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size()) {
        why = "write error (disk full?)";
        return false;
    }
    if (progress && !progress(0, track->sectors)) {
        why = "cancelled";
        return false;
    }
    constexpr int kMaxRetries = 20;
    std::array<uint8_t, kSectorBytes> swapped;
    for (int32_t done = 0; done < track->sectors;) {
        const int16_t* samples = cdio_paranoia_read_limited(paranoia.get(), nullptr, kMaxRetries);
        if (samples == nullptr) {
            why = "read error at sector " + std::to_string(track->firstLsn + done) + " of track " +
                  std::to_string(trackNumber) + takeErrors(drive.get());
            return false;
        }
        // Paranoia gives samples in this machine's byte order; WAV wants little-endian.
        const void* bytes = samples;
        if constexpr (std::endian::native == std::endian::big) {
            for (int i = 0; i < kSectorBytes / 2; ++i)
                mediahost::putLittle16(swapped.data() + 2 * i, static_cast<uint16_t>(samples[i]));
            bytes = swapped.data();
        }
        if (std::fwrite(bytes, 1, kSectorBytes, file.get()) != kSectorBytes) {
            why = "write error (disk full?)";
            return false;
        }
        ++done;
        if (progress && (done % kSectorsPerSecond == 0 || done == track->sectors) &&
            !progress(done, track->sectors)) {
            why = "cancelled";
            return false;
        }
    }
    header = cdWavHeader(dataBytes);
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file.get()) != header.size()) {
        why = "write error (disk full?)";
        return false;
    }
    return file.commit(why);
}
