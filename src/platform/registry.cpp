#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/status.h"
#include "platform/text_utils.h"

#ifndef IZEL_DEFAULT_MACHINE_DIR
#define IZEL_DEFAULT_MACHINE_DIR "/etc/iZEL"
#endif

namespace {

constexpr const char* kHiveBanner = "; iZEL settings hive: one [key] per setting, @=\"value\"";

// One [key] section of a hive and the lines under it, kept verbatim so that a
// rewrite gives back every line it did not change.
struct HiveBlock {
    std::vector<std::string> lines;  // lines[0] is the header, when there is one
    bool validHeader = false;
    std::string key;
    int valueLine = -1;  // index of the first well-formed value line
    std::string value;
};

struct Hive {
    std::vector<std::string> preamble;
    std::vector<HiveBlock> blocks;
};

// Key paths compare without regard to case, as registry keys do.
bool sameKey(const std::string& a, const std::string& b) {
    return textCompare(a, b, SIZE_MAX, false) == 0;
}

std::string escapeValue(const std::string& value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Parses @="..." with its escapes; false for anything else.
bool parseValueLine(const std::string& line, std::string& value) {
    if (line.size() < 4 || line.compare(0, 3, "@=\"") != 0 || line.back() != '"')
        return false;
    std::string out;
    for (size_t i = 3; i + 1 < line.size(); ++i) {
        char c = line[i];
        if (c == '"')
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i + 1 >= line.size())
            return false;
        switch (line[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    value = std::move(out);
    return true;
}

bool parseHeader(const std::string& line, std::string& key) {
    if (line.size() < 3 || line.front() != '[' || line.back() != ']')
        return false;
    key = line.substr(1, line.size() - 2);
    return key.find_first_of("\r\n") == std::string::npos;
}

// A hive saved by a Windows editor is the same text: a UTF-8 byte-order mark
// at the start and a carriage return before each line break are dropped (and
// are not written back when the hive is rewritten).
Hive parseHive(const std::string& text) {
    Hive hive;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::istringstream in(text.compare(0, kBom.size(), kBom) == 0 ? text.substr(kBom.size())
                                                                  : text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            HiveBlock block;
            block.validHeader = parseHeader(line, block.key);
            block.lines.push_back(line);
            hive.blocks.push_back(std::move(block));
            continue;
        }
        if (hive.blocks.empty()) {
            hive.preamble.push_back(line);
            continue;
        }
        HiveBlock& block = hive.blocks.back();
        block.lines.push_back(line);
        std::string value;
        if (block.validHeader && block.valueLine < 0 && parseValueLine(line, value)) {
            block.valueLine = static_cast<int>(block.lines.size()) - 1;
            block.value = std::move(value);
        }
    }
    return hive;
}

std::string serializeHive(const Hive& hive) {
    std::string out;
    for (const std::string& line : hive.preamble)
        out += line + '\n';
    for (const HiveBlock& block : hive.blocks) {
        for (const std::string& line : block.lines)
            out += line + '\n';
    }
    return out;
}

const HiveBlock* findKey(const Hive& hive, const std::string& key) {
    for (const HiveBlock& block : hive.blocks) {
        if (block.validHeader && block.valueLine >= 0 && sameKey(block.key, key))
            return &block;
    }
    return nullptr;
}

// A line that no longer counts, kept for the reader of the file.
constexpr const char* kSupersededMark = "; superseded: ";

bool isCommentOrBlank(const std::string& line) {
    return line.empty() || line.front() == ';';
}

// The key a damaged header line was meant to name: the text after '[' up to
// its last ']' (or the end), without surrounding blanks.
std::string looseHeaderKey(const std::string& line) {
    size_t end = line.rfind(']');
    std::string key =
        line.substr(1, end == std::string::npos || end == 0 ? std::string::npos : end - 1);
    size_t first = key.find_first_not_of(" \t");
    size_t last = key.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
}

// Sets the key's value. The written value is the only one that counts from
// then on, whatever else the file holds: the key's first block gets the value
// line right under its header, and every other line that stood for the key
// (a damaged value line, stray text in its block, a second block of the same
// key, a block whose damaged header names the key) is turned into a comment,
// so neither a later repair of those lines nor a reader's choice among
// duplicates can bring an old value back. Nothing is dropped: the superseded
// lines stay in the file as comments.
void setKey(Hive& hive, const std::string& key, const std::string& value) {
    std::string line = "@=\"" + escapeValue(value) + "\"";
    bool written = false;
    for (HiveBlock& block : hive.blocks) {
        if (!block.validHeader && sameKey(looseHeaderKey(block.lines[0]), key)) {
            for (std::string& old : block.lines) {
                if (!isCommentOrBlank(old))
                    old = kSupersededMark + old;
            }
            continue;
        }
        if (!block.validHeader || !sameKey(block.key, key))
            continue;
        std::vector<std::string> lines;
        if (!written)
            lines = {block.lines[0], line};
        for (size_t i = written ? 0 : 1; i < block.lines.size(); ++i) {
            if (!written && static_cast<int>(i) == block.valueLine)
                continue;  // the old value, replaced
            const std::string& old = block.lines[i];
            lines.push_back(isCommentOrBlank(old) ? old : kSupersededMark + old);
        }
        block.lines = std::move(lines);
        if (written) {
            block.validHeader = false;
            block.valueLine = -1;
        } else {
            block.valueLine = 1;
            block.value = value;
            written = true;
        }
    }
    if (written)
        return;
    if (hive.preamble.empty() && hive.blocks.empty())
        hive.preamble.push_back(kHiveBanner);
    HiveBlock block;
    block.validHeader = true;
    block.key = key;
    block.lines = {"[" + key + "]", line};
    block.valueLine = 1;
    block.value = value;
    hive.blocks.push_back(std::move(block));
}

// Reads the whole hive; a missing file is an empty hive. Anything but a
// readable regular file is a failure, and answers at once: the open does not
// wait for a writer (a FIFO in place of the hive), and what it opened is
// refused unless it is a regular file. `mode` receives the file's permissions
// (0 when there is no file).
int readHiveText(const std::string& path, std::string& text, std::string* why,
                 mode_t* mode = nullptr) {
    text.clear();
    if (mode)
        *mode = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return OKAY;
        if (why)
            *why = path + ": " + std::strerror(errno);
        return NOT_OKAY;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why)
            *why = path + ": not a regular file";
        ::close(fd);
        return NOT_OKAY;
    }
    if (mode)
        *mode = st.st_mode & 07777;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (why)
                *why = path + ": " + std::strerror(errno);
            ::close(fd);
            return NOT_OKAY;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return OKAY;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int makeFolders(const std::string& folder, std::string* why) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            if (why)
                *why = "cannot create folder " + partial + ": " + std::strerror(errno);
            return NOT_OKAY;
        }
    }
    return OKAY;
}

int writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return NOT_OKAY;
        }
        done += static_cast<size_t>(n);
    }
    return OKAY;
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that a hive path stands for: the path itself or, when it is a
// symbolic link, the end of its chain of links (which need not exist yet).
// A rewrite replaces that file, so a linked hive stays a link.
int resolveHiveTarget(const std::string& path, std::string& target, std::string* why) {
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) {
            target = current.string();
            return OKAY;
        }
        fs::path link = fs::read_symlink(current, ec);
        if (ec) {
            if (why)
                *why = current.string() + ": " + ec.message();
            return NOT_OKAY;
        }
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    if (why)
        *why = path + ": " + std::strerror(ELOOP);
    return NOT_OKAY;
}

// Temporary copies have the hive's name followed by this; one left by a
// writer that died is removed by the next write (which holds the lock, so no
// live writer owns one).
constexpr const char* kTempInfix = ".tmp.";

void sweepTempFiles(const std::string& hiveFile) {
    const std::string prefix = baseNameOf(hiveFile) + kTempInfix;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folderOf(hiveFile), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            ::unlink(it->path().c_str());
    }
}

// Writes the text next to the hive's file (the link's target for a linked
// hive) and renames it over that file, keeping the file's permissions.
int replaceHive(const std::string& path, const std::string& text, mode_t mode, std::string* why) {
    std::string target;
    if (resolveHiveTarget(path, target, why) != OKAY)
        return NOT_OKAY;
    sweepTempFiles(target);
    if (target != path)
        sweepTempFiles(path);
    std::ostringstream tmpName;
    tmpName << target << kTempInfix << ::getpid() << '.' << std::this_thread::get_id();
    std::string tmp = tmpName.str();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why)
            *why = tmp + ": " + std::strerror(errno);
        return NOT_OKAY;
    }
    bool ok =
        (mode == 0 || ::fchmod(fd, mode) == 0) && writeAll(fd, text) == OKAY && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), target.c_str()) == 0)
        return OKAY;
    if (why)
        *why = target + ": " + std::strerror(ok ? errno : savedErrno);
    ::unlink(tmp.c_str());
    return NOT_OKAY;
}

// Holds an exclusive lock on "<hive>.lock" for its lifetime. flock locks
// belong to open file descriptions, so they exclude other threads of this
// process as well as other processes.
class HiveLock {
  public:
    explicit HiveLock(const std::string& hivePath) {
        fd_ = ::open((hivePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~HiveLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace

namespace {

// The machine's settings folder: $IZEL_MACHINE_DIR; else etc/iZEL beside the
// program's own folder when it holds a hive (an installation, wherever its
// prefix is), or beside usr for a program in usr/bin (the /usr prefix keeps
// its settings in /etc); else the folder the build names (the build tree's).
std::string machineHiveFolder() {
    const char* dir = std::getenv("IZEL_MACHINE_DIR");
    if (dir != nullptr && dir[0] != '\0')
        return dir;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path prefix = self.parent_path().parent_path();
        if (!std::filesystem::is_regular_file(prefix / "etc/iZEL/system.reg", ec) &&
            prefix.filename() == "usr")
            prefix = prefix.parent_path();
        if (std::filesystem::is_regular_file(prefix / "etc/iZEL/system.reg", ec))
            return (prefix / "etc/iZEL").string();
    }
    return IZEL_DEFAULT_MACHINE_DIR;
}

}  // namespace

int registryHivePath(int root, std::string& path) {
    if (root == HKEY_CURRENT_USER) {
        std::string config;
        if (platformGetRoamingAppDataFolder(config) != OKAY)
            return NOT_OKAY;
        path = config + "iZEL/user.reg";
        return OKAY;
    }
    if (root == HKEY_LOCAL_MACHINE) {
        std::string folder = machineHiveFolder();
        if (folder.back() != '/')
            folder += '/';
        path = folder + "system.reg";
        return OKAY;
    }
    return NOT_OKAY;
}

int registryReadKey(int root, const std::string& keyPath, int& exists, std::string& value,
                    std::string* why) {
    exists = 0;
    std::string path;
    if (registryHivePath(root, path) != OKAY) {
        if (why)
            *why = "no settings hive for root " + std::to_string(root);
        return NOT_OKAY;
    }
    std::string text;
    if (readHiveText(path, text, why) != OKAY)
        return OKAY;  // an unreadable hive: every key reads as not set
    Hive hive = parseHive(text);
    const HiveBlock* block = findKey(hive, keyPath);
    if (block == nullptr)
        return OKAY;
    exists = 1;
    value = block->value;
    return OKAY;
}

namespace {

// The number (from 1) of the first line of the hive that is not understood,
// or 0 when every line is: lines before the first key must be comments or
// blank, a key's header must be whole, and a key's lines besides its value
// line must be comments or blank.
int firstDamagedLine(const Hive& hive) {
    int number = 0;
    for (const std::string& line : hive.preamble) {
        ++number;
        if (!isCommentOrBlank(line))
            return number;
    }
    for (const HiveBlock& block : hive.blocks) {
        for (size_t i = 0; i < block.lines.size(); ++i) {
            ++number;
            const bool understood =
                i == 0 ? block.validHeader
                       : static_cast<int>(i) == block.valueLine || isCommentOrBlank(block.lines[i]);
            if (!understood)
                return number;
        }
    }
    return 0;
}

}  // namespace

int registryCheckHive(int root, std::string& problem) {
    problem.clear();
    std::string path;
    if (registryHivePath(root, path) != OKAY)
        return NOT_OKAY;
    std::string text;
    if (readHiveText(path, text, &problem) != OKAY)
        return OKAY;
    if (const int line = firstDamagedLine(parseHive(text)))
        problem = path + ": line " + std::to_string(line) + " cannot be understood";
    return OKAY;
}

namespace {

bool validKeyPath(const std::string& keyPath) {
    return !keyPath.empty() && keyPath.find_first_of("\r\n]") == std::string::npos;
}

class HiveEdit final : public RegistryEdit {
  public:
    explicit HiveEdit(Hive& hive) : hive_(hive) {}
    void read(const std::string& keyPath, int& exists, std::string& value) override {
        exists = 0;
        if (const HiveBlock* block = findKey(hive_, keyPath)) {
            exists = 1;
            value = block->value;
        }
    }
    int write(const std::string& keyPath, const std::string& value, std::string* why) override {
        if (!validKeyPath(keyPath)) {
            if (why)
                *why = "invalid key path";
            return NOT_OKAY;
        }
        setKey(hive_, keyPath, value);
        changed_ = true;
        return OKAY;
    }
    bool changed() const { return changed_; }

  private:
    Hive& hive_;
    bool changed_ = false;
};

}  // namespace

int registryUpdate(int root, const std::function<int(RegistryEdit&)>& edit, std::string* why) {
    std::string path;
    if (registryHivePath(root, path) != OKAY) {
        if (why)
            *why = "no settings hive for root " + std::to_string(root);
        return NOT_OKAY;
    }
    if (makeFolders(folderOf(path), why) != OKAY)
        return NOT_OKAY;
    HiveLock lock(path);
    if (!lock.held()) {
        if (why)
            *why = path + ".lock: " + std::strerror(errno);
        return NOT_OKAY;
    }
    // A hive that cannot be read is not rewritten: what it holds would be lost.
    std::string text;
    mode_t mode = 0;
    if (readHiveText(path, text, why, &mode) != OKAY)
        return NOT_OKAY;
    Hive hive = parseHive(text);
    HiveEdit hiveEdit(hive);
    if (edit(hiveEdit) != OKAY)
        return NOT_OKAY;
    if (!hiveEdit.changed())
        return OKAY;
    return replaceHive(path, serializeHive(hive), mode, why);
}

int registryWriteKey(int root, const std::string& keyPath, const std::string& value,
                     std::string* why) {
    if (!validKeyPath(keyPath)) {
        if (why)
            *why = "invalid key path";
        return NOT_OKAY;
    }
    return registryUpdate(
        root, [&](RegistryEdit& edit) { return edit.write(keyPath, value, why); }, why);
}
