// Stand-ins for the host calls of the data file channel and the interpreter's copy
// (system/file_host.h): a plain file that passes for a block device, and positioned reads that
// give fewer bytes than asked. Each is in force while its object lives; the calls are the C
// library's again afterwards (and after every reset of the system state).
#pragma once

#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "system/file_host.h"

// The file that passes for a block device and the device's size in bytes.
struct BlockDeviceFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t bytes = 0;
};

inline BlockDeviceFile& block_device_file() {
    static BlockDeviceFile file;
    return file;
}

inline bool is_block_device_file(const struct stat& status) {
    const BlockDeviceFile& file = block_device_file();
    return status.st_dev == file.device && status.st_ino == file.inode;
}

// A status as the kernel gives it for a block device: its mode, and size 0.
inline int as_block_device(int result, struct stat* status) {
    if (result == 0 && is_block_device_file(*status)) {
        status->st_mode = S_IFBLK | (status->st_mode & 07777);
        status->st_size = 0;
    }
    return result;
}

// The device's size as the kernel tells it: in bytes for BLKGETSIZE64, in 512-byte sectors for
// BLKGETSIZE; no other request is known to it.
inline int block_device_control(int handle, unsigned long request, void* argument) {
    struct stat status {};
    if (fstat(handle, &status) != 0 || !is_block_device_file(status)) {
        return host_file_calls().device_control(handle, request, argument);
    }
    if (request == BLKGETSIZE64) {
        *static_cast<std::uint64_t*>(argument) = block_device_file().bytes;
        return 0;
    }
    if (request == BLKGETSIZE) {
        *static_cast<unsigned long*>(argument) =
            static_cast<unsigned long>(block_device_file().bytes / 512);
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

// Makes a plain file pass for a block device of `bytes` bytes while the object lives.
struct BlockDeviceStandIn {
    BlockDeviceStandIn(const std::filesystem::path& file, std::uint64_t bytes) {
        struct stat status {};
        stat(file.c_str(), &status);
        block_device_file() = {status.st_dev, status.st_ino, bytes};
        FileHost& host = file_host();
        host.status = [](int handle, struct stat* found) {
            return as_block_device(fstat(handle, found), found);
        };
        host.status_by_name = [](const char* path, struct stat* found) {
            return as_block_device(stat(path, found), found);
        };
        host.device_control = block_device_control;
    }
    ~BlockDeviceStandIn() { file_host() = host_file_calls(); }
    BlockDeviceStandIn(const BlockDeviceStandIn&) = delete;
    BlockDeviceStandIn& operator=(const BlockDeviceStandIn&) = delete;
};

// The most bytes one positioned read gives while a ShortReads object lives.
inline std::size_t& short_read_limit() {
    static std::size_t limit = 0;
    return limit;
}

// Positioned reads that give at most `limit` bytes each, as FUSE direct_io and network file
// systems may, while the object lives.
struct ShortReads {
    explicit ShortReads(std::size_t limit) {
        short_read_limit() = limit;
        file_host().read_at_offset = [](int handle, void* buffer, std::size_t count, off_t offset) {
            return pread(handle, buffer, std::min(count, short_read_limit()), offset);
        };
    }
    ~ShortReads() { file_host().read_at_offset = host_file_calls().read_at_offset; }
    ShortReads(const ShortReads&) = delete;
    ShortReads& operator=(const ShortReads&) = delete;
};
