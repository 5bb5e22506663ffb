// mbell-notify: the helper that mbell --notify execs to send its desktop
// notification, so that mbell itself never loads libnotify. It sends the
// one notification its arguments give.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/version.h"
#include "notify/send_notification.h"

namespace {

constexpr const char* kUsage =
    "Usage: mbell-notify [--app-name NAME] [--icon ICON] [--] SUMMARY [BODY]\n"
    "Sends one desktop notification to the session's notification service;\n"
    "mbell --notify runs it with today's due list.\n";

int usage_error(const std::string& line) {
    std::fprintf(stderr, "mbell-notify: %s\nTry 'mbell-notify --help' for more information.\n", line.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mbnotify::Notification n{"Mindbell", "", "", ""};
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-V" || arg == "--version") {
            std::printf("mbell-notify (Mindbell) %s\n", mb::kVersion);
            return 0;
        }
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--app-name" || arg == "--icon") {
            if (i + 1 >= argc) return usage_error(std::string(arg) + " needs a value");
            (arg == "--icon" ? n.icon : n.app_name) = argv[++i];
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') return usage_error("unknown option '" + std::string(arg) + "'");
        break;
    }
    if (i >= argc) return usage_error("no summary given");
    if (argc - i > 2) return usage_error("unexpected argument '" + std::string(argv[i + 2]) + "'");
    n.summary = argv[i];
    if (i + 1 < argc) n.body = argv[i + 1];
    const std::string failure = mbnotify::send_notification(n);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "mbell: %s\n", failure.c_str());
    return 1;
}
