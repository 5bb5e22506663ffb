// Where mbell's files are. A folder build keeps all of them in one install
// directory. A packaged build (the CMake option MB_PACKAGED) ships help.dat
// and the sayings read-only in the package's data folder (/usr/share/mindbell)
// and keeps each user's own files (messages, settings, the sayings deck, the
// archive) in the user's data folder; nothing of the package is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/message_store.h"
#include "store/record_file.h"

namespace mb {

// The package's data folder in a packaged build; none in a folder build.
std::optional<std::string> package_data_folder();

// $XDG_DATA_HOME/mindbell where XDG_DATA_HOME is an absolute path (the XDG
// rule: a relative one is ignored), else HOME/.local/share/mindbell; none
// without a home folder.
std::optional<std::string> user_data_folder(const char* xdg_data_home, const std::optional<std::string>& home);

// The folder of a run's data files: the one the slot names; with the slot
// unset, the user's data folder when `package` is set (a packaged build),
// else none (the current directory, as a folder build has it). A packaged
// build without a home folder is a run-time error (path not found).
std::optional<std::string> data_folder_of(std::string_view slot, const std::optional<std::string>& package,
                                          const std::optional<std::string>& home, const char* xdg_data_home);

// Makes `folder` and its missing parents, each with mode 0700 as the XDG
// rule asks for a data folder; a failure is a run-time error.
void make_data_folder(const std::string& folder);

// A shipped file (help.dat, saywhat.dat), opened as it is read: `name` in
// the current directory where file_exists finds it there (opened as every
// data file is), else the copy in `package` where it is readable there
// (opened for reading alone), else `name`, whose open then fails.
RecordFile open_shipped_file(const std::string& name, const std::optional<std::string>& package,
                             std::size_t record_size);
// True when open_shipped_file finds the file.
bool shipped_file_exists(const std::string& name, const std::optional<std::string>& package);

// The end of the line that reports a missing database: how to make one. In
// the user's own data folder of a packaged build (`own_folder`) mbell's
// first start makes it; in an install directory mbinst does.
const char* missing_database_advice(bool own_folder);

// False only when the database of `store` is missing: one that is there but
// cannot be opened is the open's run-time error (access denied, say), not a
// missing one.
bool database_there(const MessageStore& store);

// What a packaged build's data folder (current) needs beside the database
// before its first run: the sayings deck, which mbell writes, copied from
// `package`, and an empty archive.txt, each only where it is missing.
void provide_user_files(const std::string& package);

}  // namespace mb
