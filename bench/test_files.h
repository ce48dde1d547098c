// The files the benchmark works on, in a folder of its own.
//
// Random bytes come from a fixed-seed generator, so every run and every program sees the same
// content. Large files are sparse where nothing is shown: random bytes where the pages are
// read, holes elsewhere, unless the whole file must be data (the copy timing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A new folder under `base`; empty when it cannot be made.
std::string make_work_folder(const std::string& base);

// Removes a folder and everything in it.
void remove_folder(const std::string& folder);

// Free bytes on the file system that holds `folder`.
long long free_bytes(const std::string& folder);

// `count` random bytes from the generator started at `seed`.
std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint64_t seed);
// Text of the same length: lines of lower-case words, each line's end a newline, so that a
// page shows one-byte glyphs and no markers.
std::vector<std::uint8_t> text_bytes(std::size_t count, std::uint64_t seed);

// Writes a whole file; false on failure.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A file of `size` bytes of random data, written in large blocks; false on failure.
bool write_random_file(const std::string& path, long long size, std::uint64_t seed);

// A sparse file of `size` bytes holding `data` at each offset of `offsets`; false on failure.
bool write_sparse_file(const std::string& path, long long size,
                       const std::vector<std::uint8_t>& data,
                       const std::vector<long long>& offsets);

// The bytes the file system has allocated for a file (st_blocks x 512); -1 when missing.
long long allocated_bytes(const std::string& path);

// The length of a file; -1 when missing.
long long file_size(const std::string& path);

// Whether two files have the same length and the same bytes.
bool same_content(const std::string& first, const std::string& second);
