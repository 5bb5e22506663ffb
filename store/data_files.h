// The names of the data files in the install directory (current while
// mbell runs), and the size limit of the message database. The message
// store (store/message_store.h) is the only code that opens mess-of-.d8a and
// stat.inf.
#pragma once

#include <string>

namespace mb {

inline const std::string kMessageFile = "mess-of-.d8a";
inline const std::string kSettingsFile = "stat.inf";
inline const std::string kHelpFile = "help.dat";
inline const std::string kSayingsFile = "saywhat.dat";
inline const std::string kDeckFile = "saypnt.dat";
inline const std::string kArchiveFile = "archive.txt";

// A file in `directory`; within the current directory the bare name, so
// that run-time errors name the file as the user knows it.
inline std::string file_in(const std::string& directory, const std::string& name) {
    return directory.empty() || directory == "." ? name : directory + "/" + name;
}

// Record numbers are signed 16-bit: the database holds at most this many.
constexpr long kMaxMessageRecords = 32768;

}  // namespace mb
