// An installation and its vdir folder for the sync tests, on real files:
// the folder beside the install directory, today pinned, and the checks
// that a database, its folder and mess-of-.syn agree.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/message_store.h"
#include "support/harness.h"
#include "sync/run_sync.h"

namespace mb::sync::test {

using namespace mb::test;

extern const DayNumber kToday;  // Wednesday 12-15-1993
constexpr std::time_t kStamp = 756000000;

struct SyncRun {
    int code = -1;
    std::string out, err;
};

class SyncedInstallation {
public:
    SyncedInstallation();
    std::string dir() const { return inst.dir().string(); }
    std::string folder() const { return (inst / "vdir").string(); }
    MessageStore store() const { return MessageStore(dir()); }

    // Stores the messages and counts them in stat.inf.
    void write_messages(const std::vector<MessageRecord>& records);
    SyncRun sync(const std::function<void(std::string_view)>& before_write = {}) const;

    // The folder's files, by name.
    std::map<std::string, std::string> files() const;
    // The record that holds `text` (-1 when none).
    long record_of(const std::string& text) const;
    std::string uid_of(const std::string& text) const;
    std::string file_of(const std::string& text) const;
    // The message of a file as this machine reads it today.
    MessageRecord file_message(const std::string& name) const;
    // Writes a file as another machine would after changing its message.
    void rewrite_file(const std::string& name, const std::function<void(MessageRecord&)>& change) const;

    Installation inst;
    bool verbose = false;  // the summary line even when nothing changed
};

// The messages of the database as texts with their kind and date, sorted:
// what a user sees, whatever the record numbers and UIDs.
std::vector<std::string> message_list(const MessageStore& store);

// The database, its UIDs, the folder and mess-of-.syn tell one story: every
// message has one UID and one file holding it, every file is a message's,
// and the state knows each as it is now. The counters match the messages.
::testing::AssertionResult in_agreement(const SyncedInstallation& s);

}  // namespace mb::sync::test
