// The three-way decision of a sync, for one UID: what the database holds
// against the state of the last sync, what the folder holds against it, and
// whether the two now hold the same message. One row per combination.
#pragma once

#include <string_view>

namespace mb::sync {

// One side (the database or the folder) against the last sync.
enum class Side {
    absent,   // not there, and not there at the last sync either
    added,    // there, and not at the last sync
    same,     // there, as at the last sync
    changed,  // there, changed since the last sync
    gone,     // not there, but there at the last sync
};

enum class Action {
    none,             // nothing on either side
    keep,             // unchanged on both sides
    adopt,            // both sides hold the same message: only the state learns it
    write_file,       // the message is written to the folder (new or rewritten)
    remove_file,      // the message was finished here: its file goes
    import_new,       // a new file: a new message
    import_change,    // a changed file: its changes go into the message
    finish,           // the file was removed: the message is finished
    forget,           // gone on both sides: the state lets go of it
    merge,            // changed on both sides: the changes to different parts merged
    conflict,         // added on both sides, or the same part changed differently: both versions are kept
    restore_file,     // removed in the folder but changed here: the file is written back
    restore_message,  // finished here but changed in the folder: it comes back as a message
};

// `agree` matters only where both sides hold the message.
Action decide(Side database, Side folder, bool agree);

// True for the actions that keep both sides of a disagreement and are
// reported as conflicts.
bool is_conflict(Action a);

std::string_view side_name(Side s);
std::string_view action_name(Action a);

}  // namespace mb::sync
