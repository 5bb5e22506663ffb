// What the two data-file writers share: how they fail, how they write a
// 16-bit field, and how they replace an output file (the durable write
// every program here uses).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "store/durable_file.h"
#include "base/runtime_error.h"

namespace mb::tools {

class Failure {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

[[noreturn]] inline void fail(const std::string& where, const std::string& what) { throw Failure(where + ": " + what); }

// Leading and trailing blanks and tabs removed.
inline std::string strip(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Little-endian, as every integer of the data files.
inline void put16(std::string& out, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

// Written durably (store/durable_file.h), so a failed build never leaves a
// truncated data file behind.
inline void write_atomically(const std::filesystem::path& out, const std::string& bytes) {
    try {
        write_file_durably(out.string(), bytes);
    } catch (const FileRefusal& e) {
        fail(out.string(), e.why());
    } catch (const RuntimeError& e) {
        fail(out.string(), "cannot be written: " + (e.sys_errno() != 0 ? std::string(std::strerror(e.sys_errno())) : e.line()));
    }
}

}  // namespace mb::tools
