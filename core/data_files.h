// The message database mess-of-.d8a and the settings file stat.inf, in the
// current directory (the install directory while MBELL runs). Each operation
// opens its file and closes it again; no file stays open between commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/record_file.h"
#include "core/records.h"

namespace mb {

inline const std::string kMessageFile = "mess-of-.d8a";
inline const std::string kSettingsFile = "stat.inf";
inline const std::string kHelpFile = "help.dat";
inline const std::string kSayingsFile = "saywhat.dat";
inline const std::string kDeckFile = "saypnt.dat";
inline const std::string kArchiveFile = "archive.txt";

// Record numbers are signed 16-bit: the database holds at most this many.
constexpr long kMaxMessageRecords = 32768;

RecordFile open_messages();
MessageRecord read_message(RecordFile& file, long record);
void write_message(RecordFile& file, long record, const MessageRecord& r);
// Reads the next record at the file's position.
MessageRecord read_next_message(RecordFile& file);

// Reads one message: opens the database, reads, closes.
MessageRecord load_message(long record);
// Writes one message back in place: opens the database, writes, closes.
void store_message(long record, const MessageRecord& r);

// Reads the settings record, changes it and writes it back, with stat.inf
// open only for that.
SettingsRecord load_settings();
void update_settings(const std::function<void(SettingsRecord&)>& change);

// The counter of stat.inf that a message of kind k counts in (nondated for
// kind 1, onetime for 2, recurring for 3 to 6), or nullptr.
std::int16_t* counter_of_kind(SettingsRecord& s, std::uint8_t k);
// A message of kind k added or removed: its counter goes up or down by one.
// The counters are 16-bit: they stop at 32767 rather than wrap, and never go
// below 0 (a counter already at 0 was wrong before).
void count_message_added(std::uint8_t k);
void count_message_removed(std::uint8_t k);

// Replaces both files: an empty database and a new settings record.
void create_data_files(DayNumber today);

// Opens the database positioned at the first free slot, or at its end. The
// caller writes the new record at file.position() and closes the file.
// When the database is full (none of its first 32768 records free) this is
// run-time error 101 at "add to mess-of-.d8a": a 16-bit record number
// cannot address another record.
RecordFile seek_free_slot();

}  // namespace mb
