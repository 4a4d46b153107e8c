/*
 * Gathers memory and disk figures on Linux. sysinfo and /proc supply the memory status. For disks,
 * a path is first reduced to its nearest existing ancestor, so paths not yet created can be
 * measured; from there a walk up to the last folder on the same device gives the mount point, and
 * statvfs on the ancestor gives the sizes.
 */
#include "platform/system_info.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/status.h"

namespace {

// A value in kB from a "Name:   123 kB" line of a /proc file; false when absent.
bool procKilobytes(const char* file, const std::string& name, uint64_t& bytes) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Matches "Name:" at the start of a line, so "VmSize" does not match "VmSizeX:"; the first
        // matching line decides, and a non-number there fails.
        if (line.compare(0, name.size() + 1, name + ":") != 0)
            continue;
        std::istringstream fields(line.substr(name.size() + 1));
        uint64_t kb = 0;
        if (!(fields >> kb))
            return false;
        // On failure bytes is left unchanged, which lets callers preset a fallback.
        bytes = kb * 1024;
        return true;
    }
    return false;
}

// The user part of a 64-bit address space (47 bits).
constexpr uint64_t kAddressSpace = (uint64_t{1} << 47);

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The nearest ancestor of path (or path itself) that exists, made absolute.
bool existingAncestor(const std::string& path, std::string& found, struct stat& st) {
    // An empty path starts at "."; each failed step drops the last component, and a relative name
    // with no '/' falls to "." rather than to "/". Example: "a/b/c" tries a/b/c, a/b, a, then ".".
    std::string current = path.empty() ? "." : path;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(current.c_str(), resolved) != nullptr && ::stat(resolved, &st) == 0) {
            found = resolved;
            return true;
        }
        if (current == "/" || current == ".")
            return false;
        current = (current.find('/') == std::string::npos) ? "." : parentOf(current);
    }
}

}  // namespace

int platformGetMemoryStatus(MemoryStatus& status) {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return NOT_OKAY;
    // A mem_unit of 0 is taken as one byte.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    status = MemoryStatus{};
    status.totalPhys = info.totalram * unit;
    status.availPhys = info.freeram * unit;
    // MemAvailable, when present, replaces the freeram figure; otherwise freeram stays.
    procKilobytes("/proc/meminfo", "MemAvailable", status.availPhys);
    status.totalPageFile = info.totalswap * unit;
    status.availPageFile = info.freeswap * unit;
    if (status.totalPhys > 0) {
        // The min keeps used from wrapping below zero. Example: 8 GiB total and 2 GiB available
        // give 6 GiB used and a load of 75.
        uint64_t used = status.totalPhys - std::min(status.availPhys, status.totalPhys);
        status.memoryLoad = static_cast<uint32_t>(used * 100 / status.totalPhys);
    }
    uint64_t mapped = 0;
    procKilobytes("/proc/self/status", "VmSize", mapped);
    status.totalVirtual = kAddressSpace;
    // VmSize is clamped to the address space so the subtraction cannot wrap; when it cannot be
    // read, the whole space counts as available.
    status.availVirtual = kAddressSpace - std::min(mapped, kAddressSpace);
    return OKAY;
}

int platformGetPathRoot(const std::string& path, std::string& root) {
    std::string current;
    struct stat st {};
    if (!existingAncestor(path, current, st))
        return NOT_OKAY;
    const dev_t device = st.st_dev;
    // Climbs while the parent is on the same device; the last folder before a device change is the
    // mount point. Example: /home/u/f with /home mounted separately gives "/home/".
    while (current != "/") {
        std::string parent = parentOf(current);
        struct stat parentStat {};
        if (::stat(parent.c_str(), &parentStat) != 0 || parentStat.st_dev != device)
            break;
        current = parent;
    }
    root = (current == "/") ? current : current + "/";
    return OKAY;
}

int fileGetDriveFromFullpath_Wide(const std::string& path, std::string& root) {
    if (path.empty() || path.front() != '/')
        return NOT_OKAY;
    return platformGetPathRoot(path, root);
}

int platformGetDiskSpace(const std::string& path, uint64_t& totalBytes, uint64_t& freeBytes) {
    std::string existing;
    struct stat st {};
    if (!existingAncestor(path, existing, st))
        return NOT_OKAY;
    struct statvfs fs {};
    if (::statvfs(existing.c_str(), &fs) != 0)
        return NOT_OKAY;
    // f_frsize is the unit of f_blocks and is replaced by f_bsize when it reports 0; f_bavail
    // counts the blocks free to unprivileged callers.
    const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    totalBytes = static_cast<uint64_t>(fs.f_blocks) * unit;
    freeBytes = static_cast<uint64_t>(fs.f_bavail) * unit;
    return OKAY;
}
