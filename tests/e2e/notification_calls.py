#!/usr/bin/python3
# What the python3-dbusmock notification service on the session bus
# received, for notify_desktop.sh. "wait": returns once the service is on
# the bus (exit 1 when it has not come within 30 s). "calls": prints each
# Notify call since the last "calls" as four fields, each ended by a NUL
# byte (app name, icon, summary, body), and forgets them.
import sys
import time

import dbus

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
MOCK = "org.freedesktop.DBus.Mock"

bus = dbus.SessionBus()
if sys.argv[1] == "wait":
    for _ in range(300):
        if bus.name_has_owner(NAME):
            sys.exit(0)
        time.sleep(0.1)
    sys.exit(1)

mock = bus.get_object(NAME, PATH)
calls = mock.GetCalls(dbus_interface=MOCK)
mock.ClearCalls(dbus_interface=MOCK)
out = sys.stdout.buffer
for _stamp, method, args in calls:
    if method == "Notify":
        app, _replaces, icon, summary, body = args[:5]
        for field in (app, icon, summary, body):
            out.write(str(field).encode("utf-8") + b"\0")
