// A vdir: a folder of .ics files, one item each, as khal and vdirsyncer
// keep them. vdirsyncer names a file after its item's UID where the UID is
// safe in a file name and picks a random name otherwise, so an item is
// known by the UID inside it, not by its file name; the name is kept to
// write a changed item back to the same file (vdirsyncer then sends an
// update, not a removal and a new item). vdirsyncer tells a changed file by
// its mtime and inode, which every rename-over write changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mb::sync {

struct VdirFile {
    std::string name;   // the file name within the folder, ending in .ics
    std::string bytes;  // its whole content
    // Why it was not read (a symbolic link, over kMaxItemBytes); then
    // `bytes` is empty and the file is to be left alone.
    std::string refused = {};
};

// The largest item read: a real event is a few KB.
constexpr std::size_t kMaxItemBytes = 1 << 20;

// Every .ics file of `folder` that is not hidden, by name: a regular file
// read, unless it is larger than kMaxItemBytes; a symbolic link, which
// could name a file outside the folder, not followed.
std::vector<VdirFile> read_vdir(const std::string& folder);

// The file name for a new item: "UID.ics" when the UID is made of letters,
// digits and "_.-+@" (and does not begin with a dot), else a name made from
// a digest of the UID, so that no UID from outside can name a path.
std::string file_name_for_uid(std::string_view uid);

// True for a name read_vdir returns and the writers accept: one path
// component, not hidden, ending in .ics.
bool is_item_file_name(std::string_view name);

}  // namespace mb::sync
