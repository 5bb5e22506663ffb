#include "sync/decision.h"

#include <array>

namespace mb::sync {

namespace {

constexpr int kSides = 5;
using A = Action;

// kTable[database][folder]. Cells that cannot occur (a side "added" on one
// hand and "same" on the other would need a last sync and none) hold none.
constexpr std::array<std::array<Action, kSides>, kSides> kTable{{
    //             absent          added          same            changed               gone
    /* absent  */ {A::none,        A::import_new, A::none,        A::none,              A::none},
    /* added   */ {A::write_file,  A::conflict,   A::none,        A::none,              A::none},
    /* same    */ {A::none,        A::none,       A::keep,        A::import_change,     A::finish},
    /* changed */ {A::none,        A::none,       A::write_file,  A::merge,             A::restore_file},
    /* gone    */ {A::none,        A::none,       A::remove_file, A::restore_message,   A::forget},
}};

bool present(Side s) { return s == Side::added || s == Side::same || s == Side::changed; }

}  // namespace

Action decide(Side database, Side folder, bool agree) {
    const Action a = kTable[static_cast<int>(database)][static_cast<int>(folder)];
    // Both hold the same message (one side's change reached the other, or a
    // sync cut short wrote one side already): nothing to carry over.
    if (agree && present(database) && present(folder) && a != Action::keep) return Action::adopt;
    return a;
}

bool is_conflict(Action a) {
    return a == Action::conflict || a == Action::restore_file || a == Action::restore_message;
}

std::string_view side_name(Side s) {
    static constexpr std::array<std::string_view, kSides> kNames{"absent", "added", "same", "changed", "gone"};
    return kNames[static_cast<int>(s)];
}

std::string_view action_name(Action a) {
    static constexpr std::array<std::string_view, 13> kNames{
        "none",   "keep",   "adopt",  "write_file", "remove_file",  "import_new",     "import_change",
        "finish", "forget", "merge",  "conflict",   "restore_file", "restore_message"};
    return kNames[static_cast<int>(a)];
}

}  // namespace mb::sync
