// Files of fixed-size records, opened for one operation and closed again.
// Every failure is a run-time error naming the operation and the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mb {

class RecordFile {
public:
    // Opens an existing file for reading and writing.
    static RecordFile open_existing(const std::string& name, std::size_t record_size);
    // Opens an existing file for reading alone; writes to it fail.
    static RecordFile open_for_reading(const std::string& name, std::size_t record_size);
    // Creates the file, or truncates it to length 0.
    static RecordFile create(const std::string& name, std::size_t record_size);

    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&&) = delete;
    RecordFile(const RecordFile&) = delete;
    ~RecordFile();  // closes quietly if close() was not called

    // Number of whole records in the file.
    long record_count();
    void seek(long record);
    // The record number the next read or write uses.
    long position() const { return position_; }
    // Reads exactly one record; a short read is run-time error 100.
    void read(void* record);
    // Reads `count` records in one go (a short read is run-time error 100).
    void read_many(void* records, long count);
    void write(const void* record);
    // Writes `count` records in one go.
    void write_many(const void* records, long count);
    // The file's length in bytes (a damaged file may end in part of a record).
    std::int64_t byte_size();
    // Cuts the file back to `bytes`, quietly: it undoes a failed write, whose
    // error is the one reported.
    void cut_to(std::int64_t bytes) noexcept;
    void close();

    const std::string& name() const { return name_; }

private:
    RecordFile(int fd, std::string name, std::size_t record_size);
    [[noreturn]] void fail(int code, const char* operation) const;

    int fd_ = -1;
    std::string name_;
    std::size_t record_size_;
    long position_ = 0;
};

// True when the named file can be opened for reading and writing. Reports
// nothing and ends nothing.
bool file_exists(const std::string& name);
// True when the named file can be opened for reading.
bool file_readable(const std::string& name);

// Appends lines, each ended by CR LF, to an existing text file.
void append_text_lines(const std::string& name, const std::string* lines, std::size_t count);

}  // namespace mb
