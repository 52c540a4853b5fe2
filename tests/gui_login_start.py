"""Turns the watcher's start at login off and on through a running plumo-edit gui, as
its page's checkbox does, and checks what each answer says is in place.

Usage: gui_login_start.py ADDRESS KIND
ADDRESS is the one plumo-edit gui opens, with its one-time code after the '#'; KIND is
what must start the watcher once it is on ("startup", "autostart" or "systemd").
"""

import sys
import urllib.parse

from gui_add_entry import post


def main(address, kind):
    token = post(address, "session", {"code": urllib.parse.urlsplit(address).fragment})["token"]
    off = post(address, "watcher-login", {"on": False}, token)
    if off.get("login"):
        sys.exit("still in place once turned off: %s" % off["login"])
    on = post(address, "watcher-login", {"on": True}, token)
    if not on.get("login") or on["login"]["kind"] != kind:
        sys.exit("not started by %s once turned on: %s" % (kind, on))
    print(on["login"]["path"])


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
