// Making and inspecting the benchmark's files.
//
// The generator is splitmix64: fast enough to write a GiB in about a second, and the same
// bytes for the same seed everywhere.
#include "bench/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

// A multiple of 8, so filling a block uses up whole generator values and the next block carries on
// the stream exactly where random_bytes would for the same seed.
constexpr std::size_t BLOCK_BYTES = 1 << 20;

std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Leaves `state` advanced, so a further call continues the stream. A last piece shorter than 8
// bytes takes the front of one more value: 2001 bytes draw 251 values, the last giving one byte.
void fill_random(std::vector<std::uint8_t>& bytes, std::uint64_t& state) {
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t value = next_random(state);
        std::memcpy(bytes.data() + i, &value, std::min<std::size_t>(8, bytes.size() - i));
    }
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. A result of 0
// counts as failure, since retrying it could loop forever.
bool write_at(int fd, const std::uint8_t* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        ssize_t written = pwrite(fd, bytes, count, offset);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

} // namespace

std::string make_work_folder(const std::string& base) {
    std::string pattern = base + "/quorvel-bench-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

void remove_folder(const std::string& folder) {
    // With an error code remove_all reports a file system error instead of throwing; a folder that
    // cannot be removed is left without notice.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

long long free_bytes(const std::string& folder) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint64_t seed) {
    std::vector<std::uint8_t> bytes(count);
    fill_random(bytes, seed);
    return bytes;
}

std::vector<std::uint8_t> text_bytes(std::size_t count, std::uint64_t seed) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    std::size_t line = 0;
    while (bytes.size() < count) {
        const std::uint64_t value = next_random(seed);
        const std::size_t letters = 1 + value % 9;
        for (std::size_t letter = 0; letter < letters; ++letter) {
            // One value supplies the whole word: the ninth letter shifts by 40, still within the
            // 64 bits.
            bytes.push_back(static_cast<std::uint8_t>('a' + (value >> (8 + 4 * letter)) % 26));
        }
        line += letters + 1;
        // `line` counts each word with its separator. A line at 58 plus a four-letter word makes
        // 63 and ends; as a word adds at most 10, no line exceeds 70 bytes, newline included.
        const bool line_ends = line > 60;
        bytes.push_back(line_ends ? '\n' : ' ');
        line = line_ends ? 0 : line;
    }
    // The last word can run past `count`, so the text may end in mid-word.
    bytes.resize(count);
    return bytes;
}

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && write_at(fd, bytes.data(), bytes.size(), 0);
    // close comes before `written` in the condition so that it also runs after a failed write; its
    // own result counts because a write error may only show there.
    return fd >= 0 && close(fd) == 0 && written;
}

bool write_random_file(const std::string& path, long long size, std::uint64_t seed) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::vector<std::uint8_t> block(BLOCK_BYTES);
    bool written = true;
    for (long long offset = 0; written && offset < size; offset += BLOCK_BYTES) {
        fill_random(block, seed);
        // The last block is filled whole but written in part: for 1.5 MiB the second pass writes
        // 524288 bytes.
        auto count = static_cast<std::size_t>(std::min<long long>(BLOCK_BYTES, size - offset));
        written = write_at(fd, block.data(), count, offset);
    }
    return close(fd) == 0 && written;
}

bool write_sparse_file(const std::string& path, long long size,
                       const std::vector<std::uint8_t>& data,
                       const std::vector<long long>& offsets) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // Sets the length without writing data, which leaves holes. Data reaching past `size` would
    // lengthen the file.
    bool written = ftruncate(fd, size) == 0;
    for (long long offset : offsets) {
        written = written && write_at(fd, data.data(), data.size(), offset);
    }
    return close(fd) == 0 && written;
}

long long allocated_bytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_blocks) * 512 : -1;
}

long long file_size(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

bool same_content(const std::string& first, const std::string& second) {
    // The test for a negative size is needed because two missing files would both give -1 and pass
    // as equal.
    if (file_size(first) < 0 || file_size(first) != file_size(second)) {
        return false;
    }
    int a = open(first.c_str(), O_RDONLY | O_CLOEXEC);
    int b = open(second.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> left(BLOCK_BYTES);
    std::vector<char> right(BLOCK_BYTES);
    bool same = a >= 0 && b >= 0;
    while (same) {
        ssize_t got_left = read(a, left.data(), left.size());
        ssize_t got_right = read(b, right.data(), right.size());
        // The lengths are checked before memcmp, as a failed read's -1 would turn into a huge
        // count. At the end of both files zero bytes compare equal, so `same` stays true.
        same = got_left == got_right && got_left >= 0 &&
               std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got_left)) == 0;
        if (got_left <= 0) {
            break;
        }
    }
    close(a);
    close(b);
    return same;
}
