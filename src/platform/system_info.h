#pragma once

#include <cstdint>
#include <string>

// Memory figures in the shape the system reports them: load in percent,
// physical memory, swap as the page file, and the process's address space as
// virtual memory. Sizes in bytes.
struct MemoryStatus {
    uint32_t memoryLoad = 0;
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
    uint64_t totalPageFile = 0;
    uint64_t availPageFile = 0;
    uint64_t totalVirtual = 0;
    uint64_t availVirtual = 0;
};

int platformGetMemoryStatus(MemoryStatus& status);

// The root of a path: the mount point of the file system that holds it (the
// path need not exist; its nearest existing ancestor is used). With '/'.
int platformGetPathRoot(const std::string& path, std::string& root);

// The drive of a path in its Linux form: the root of an absolute path (see
// platformGetPathRoot), ending with '/'. A relative or empty path has no
// drive part and fails.
int fileGetDriveFromFullpath_Wide(const std::string& path, std::string& root);

// Total bytes and bytes free to the caller on the file system holding path.
int platformGetDiskSpace(const std::string& path, uint64_t& totalBytes, uint64_t& freeBytes);
