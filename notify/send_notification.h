// One desktop notification handed to the freedesktop notification service
// (org.freedesktop.Notifications on the session bus) through libnotify.
// Only the helper program mbell-notify links this.
#pragma once

#include <string>

namespace mb::notify {

struct Notification {
    std::string app_name;
    std::string icon;     // an icon name of the icon theme; empty: none
    std::string summary;  // plain UTF-8
    std::string body;     // plain UTF-8; escaped here where the service reads markup
};

// Text for a service that reads the body as markup: &, < and > escaped.
std::string escape_markup(const std::string& text);

// Empty when the notification went out; else the one line that says why
// not (no session bus, no notification service).
std::string send_notification(const Notification& n);

}  // namespace mb::notify
