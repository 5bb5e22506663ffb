// mbell-notify: mbell --notify's desktop notification, a program of its own
// so that only this option loads libnotify and GLib. mbell checks the date
// and the database, then execs it (platform/helper_program.h) with the
// install directory it resolved and its own arguments, which are parsed
// again here by the same option table; its messages and exit codes are
// mbell's. It reads as the agenda does: no lock, no file changed.
#include <iostream>
#include <string>

#include "cli/agenda.h"
#include "cli/helper_entry.h"
#include "cli/mbell_cli.h"
#include "cli/notification.h"
#include "cli/options.h"
#include "notify/send_notification.h"
#include "store/message_store.h"

namespace {

int notify_due_list(const mb::MbellOptions& options, const std::string& data_directory) {
    const std::optional<mb::DayNumber> today = mb::cli_today(options.date);
    if (!today) return 2;
    const mb::MessageStore store(data_directory, mb::StoreAccess::read_only);
    const std::optional<mb::DesktopNotification> n = mb::notification_of(mb::due_agenda(store, *today), *today);
    if (!n) return 0;
    const std::string failure =
        mb::notify::send_notification({mb::kNotificationApp, mb::kNotificationIcon, n->summary, n->body});
    if (failure.empty()) return 0;
    std::cerr << "mbell: " << failure << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    return mb::run_helper_main(argc, argv, "mbell-notify: mbell runs this program for --notify; run mbell --notify\n",
                               [](const mb::MbellOptions& options, const std::string& data_directory) {
                                   if (options.action != mb::CliAction::notify) {
                                       std::cerr << "mbell-notify: only mbell's --notify runs here\n";
                                       return 2;
                                   }
                                   return notify_due_list(options, data_directory);
                               });
}
