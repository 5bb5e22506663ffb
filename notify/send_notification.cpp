/*
 * Sends one desktop notification over the session bus and turns each failure it detects into a
 * single line of text, with an empty string meaning success. The bus is asked first whether the
 * notification service runs or can be started; only then is libnotify initialised, asked what the
 * service can render, and given the notification. The body is escaped only for a service that
 * reports markup support.
 */
#include "notify/send_notification.h"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <cstring>

namespace mb::notify {
namespace {

// GLib's messages can run over lines; the report keeps to one.
std::string first_line(const char* text) {
    std::string line = text != nullptr ? text : "unknown error";
    // Without a newline, find gives npos and substr keeps the whole text.
    line = line.substr(0, line.find('\n'));
    return line;
}

constexpr const char* kService = "org.freedesktop.Notifications";

// Returns a reply the caller must unref, or null when the call fails or the reply is not of type
// `reply`; the error itself is dropped.
GVariant* call_bus(GDBusConnection* bus, const char* method, GVariant* args, const char* reply) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       method, args, G_VARIANT_TYPE(reply), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                       nullptr);
}

// The service runs, or the bus can start it.
bool service_on(GDBusConnection* bus) {
    bool found = false;
    if (GVariant* owned = call_bus(bus, "NameHasOwner", g_variant_new("(s)", kService), "(b)")) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        g_variant_unref(owned);
        found = has != FALSE;
    }
    if (found) return true;
    // A service that is not running still counts if the bus can start it on demand. The "&s" names
    // point into `names`, so it is released only after the loop.
    if (GVariant* names = call_bus(bus, "ListActivatableNames", nullptr, "(as)")) {
        GVariantIter* it = nullptr;
        g_variant_get(names, "(as)", &it);
        const gchar* name = nullptr;
        while (g_variant_iter_loop(it, "&s", &name)) found = found || std::strcmp(name, kService) == 0;
        g_variant_iter_free(it);
        g_variant_unref(names);
    }
    return found;
}

// libnotify warns on standard error of a service that went away; the one
// line of the report says it instead.
void drop_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Needs notify_init first. A null list, as from a failed query, yields false, so the body then
// goes out unescaped.
bool reads_markup() {
    GList* caps = notify_get_server_caps();
    bool markup = false;
    for (GList* c = caps; c != nullptr; c = c->next)
        markup = markup || std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0;
    g_list_free_full(caps, g_free);
    return markup;
}

}  // namespace

std::string escape_markup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands of added entities are not escaped again: "a<b&c"
    // becomes "a&lt;b&amp;c".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string send_notification(const Notification& n) {
    // libnotify would say only that the call failed; the bus is tried first
    // so that the line can tell a missing bus from a missing service.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::string line = "no session bus for the desktop notification: " + first_line(error->message);
        g_error_free(error);
        return line;
    }
    const bool service = service_on(bus);
    g_object_unref(bus);
    if (!service) return std::string("no desktop notification service on the session bus (") + kService + ")";
    g_log_set_handler("libnotify", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                      drop_message, nullptr);
    if (!notify_init(n.app_name.c_str())) return "the notification library cannot start";
    const std::string body = reads_markup() ? escape_markup(n.body) : n.body;
    NotifyNotification* notification = notify_notification_new(
        n.summary.c_str(), body.empty() ? nullptr : body.c_str(), n.icon.empty() ? nullptr : n.icon.c_str());
    std::string line;
    // `error` is still null here, as GLib requires, because a failed bus connection has already
    // returned.
    if (!notify_notification_show(notification, &error)) {
        line = "no desktop notification service took the notification: " + first_line(error->message);
        g_error_free(error);
    }
    g_object_unref(notification);
    notify_uninit();
    return line;
}

}  // namespace mb::notify
