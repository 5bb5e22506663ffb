// What the two data-file writers share: how they fail, how they write a
// 16-bit field, and how they replace an output file without leaving half of it.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

// Written beside the output and renamed over it, so a failed build never
// leaves a truncated data file behind.
inline void write_atomically(const std::filesystem::path& out, const std::string& bytes) {
    std::filesystem::path tmp = out;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) fail(tmp.string(), std::string("cannot be written: ") + std::strerror(errno));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f) fail(tmp.string(), "write failed");
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) fail(out.string(), "cannot be replaced: " + ec.message());
}

}  // namespace mb::tools
