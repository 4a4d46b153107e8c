#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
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

Hive parseHive(const std::string& text) {
    Hive hive;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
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

void setKey(Hive& hive, const std::string& key, const std::string& value) {
    std::string line = "@=\"" + escapeValue(value) + "\"";
    for (HiveBlock& block : hive.blocks) {
        if (!block.validHeader || !sameKey(block.key, key))
            continue;
        if (block.valueLine >= 0) {
            block.lines[block.valueLine] = line;
        } else {
            // A damaged value line stays; the new one comes first and wins.
            block.lines.insert(block.lines.begin() + 1, line);
            block.valueLine = 1;
        }
        block.value = value;
        return;
    }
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
// readable regular file is a failure.
int readHiveText(const std::string& path, std::string& text, std::string* why) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

// Writes the text next to the hive and renames it over the hive.
int replaceHive(const std::string& path, const std::string& text, std::string* why) {
    std::ostringstream tmpName;
    tmpName << path << ".tmp." << ::getpid() << '.' << std::this_thread::get_id();
    std::string tmp = tmpName.str();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why)
            *why = tmp + ": " + std::strerror(errno);
        return NOT_OKAY;
    }
    bool ok = writeAll(fd, text) == OKAY && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return OKAY;
    if (why)
        *why = path + ": " + std::strerror(ok ? errno : savedErrno);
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

int registryHivePath(int root, std::string& path) {
    if (root == HKEY_CURRENT_USER) {
        std::string config;
        if (platformGetRoamingAppDataFolder(config) != OKAY)
            return NOT_OKAY;
        path = config + "iZEL/user.reg";
        return OKAY;
    }
    if (root == HKEY_LOCAL_MACHINE) {
        const char* dir = std::getenv("IZEL_MACHINE_DIR");
        std::string folder = (dir != nullptr && dir[0] != '\0') ? dir : IZEL_DEFAULT_MACHINE_DIR;
        if (folder.back() != '/')
            folder += '/';
        path = folder + "system.reg";
        return OKAY;
    }
    return NOT_OKAY;
}

int registryReadKey(int root, const std::string& keyPath, int& exists, std::string& value) {
    exists = 0;
    std::string path;
    if (registryHivePath(root, path) != OKAY)
        return NOT_OKAY;
    std::string text;
    if (readHiveText(path, text, nullptr) != OKAY)
        return NOT_OKAY;
    Hive hive = parseHive(text);
    const HiveBlock* block = findKey(hive, keyPath);
    if (block == nullptr)
        return OKAY;
    exists = 1;
    value = block->value;
    return OKAY;
}

int registryWriteKey(int root, const std::string& keyPath, const std::string& value,
                     std::string* why) {
    std::string path;
    if (registryHivePath(root, path) != OKAY) {
        if (why)
            *why = "no settings hive for root " + std::to_string(root);
        return NOT_OKAY;
    }
    if (keyPath.empty() || keyPath.find_first_of("\r\n]") != std::string::npos) {
        if (why)
            *why = "invalid key path";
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
    std::string text;
    if (readHiveText(path, text, why) != OKAY)
        return NOT_OKAY;
    Hive hive = parseHive(text);
    setKey(hive, keyPath, value);
    return replaceHive(path, serializeHive(hive), why);
}
