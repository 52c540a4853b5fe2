"""plumo-edit gui end to end: the real program, HTTP to it, and the store on disk.

Usage: gui_e2e_test.py PLUMO-EDIT
"""

import http.client
import os
import pwd
import resource
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from gui_server import GuiServer, scratch_store

PROGRAM = None
HOLD_LOCK = None

# Stands in for the desktop's opener: records what it was given, and what the file it
# was given held, then ends with $OPENER_STATUS.
FAKE_OPENER = """#!/bin/sh
cat /proc/$$/cmdline > "$RECORD/argv"
stat -c '%a %u' "$1" > "$RECORD/mode"
cp "$1" "$RECORD/page"
exit ${OPENER_STATUS:-0}
"""


def make_other_user(test, prefix):
    """A second user of this machine, removed after `test`; skips it where none can be made."""
    if os.getuid() != 0 or not shutil.which("useradd") or not shutil.which("runuser"):
        test.skipTest("needs root, useradd and runuser to make another user")
    name = "%s%d" % (prefix, os.getpid())
    made = subprocess.run(["useradd", "--no-create-home", name], capture_output=True)
    if made.returncode != 0:
        test.skipTest("useradd failed: %s" % made.stderr.decode().strip())
    test.addCleanup(subprocess.run, ["userdel", name], capture_output=True)
    return name


# Run as another user: opens 40 connections, begins a request on each, and reports how
# many were closed within 3 s without a byte of answer; holds them until told to end.
CROWD = r"""
import select, socket, sys, time
port = int(sys.argv[1])
held = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(40)]
for connection in held:
    try:
        connection.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port)
    except OSError:
        pass
waiting, closed, answered = set(held), 0, 0
deadline = time.monotonic() + 3
while waiting and time.monotonic() < deadline:
    ready, _, _ = select.select(list(waiting), [], [], 0.1)
    for connection in ready:
        waiting.discard(connection)
        try:
            data = connection.recv(100)
        except ConnectionResetError:
            data = b""
        closed += data == b""
        answered += data != b""
print(closed, answered, flush=True)
sys.stdin.readline()
"""


def wait_until(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class GuiEndToEnd(unittest.TestCase):
    def setUp(self):
        self.directory = scratch_store(PROGRAM, ["one\n", "two\n"])
        self.server = GuiServer(PROGRAM, self.directory)
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.addCleanup(self.server.stop)

    def store_bytes(self):
        with open(os.path.join(self.directory, "Plumo.ini"), "rb") as store:
            return store.read()

    def test_an_entry_added_through_the_page_is_in_the_store(self):
        self.server.open_session()
        status, store = self.server.call("store")
        self.assertEqual(status, 200)
        status, reply = self.server.call("add", {"text": "three\nlines", "identity": store["identity"]})
        self.assertEqual(status, 200, reply)
        listed = self.server.edit("list").stdout
        self.assertEqual(listed, "1\tone\n2\ttwo\n3\tthree\n")
        self.assertIn(b"Sigs=3\n", self.store_bytes())
        status, page = self.server.call("entries", {"first": 2, "count": 5})
        self.assertEqual([e["text"] for e in page["listed"]], ["three\nlines\n"])
        self.assertEqual(page["identity"], reply["identity"])

    def test_a_refusal_on_the_page_names_what_was_typed_and_the_command_line_its_input(self):
        self.server.open_session()
        before = self.store_bytes()
        for call, text, words in [
                ("add", "a\x00b", "The entry's text holds a NUL byte at byte 2"),
                ("header", "Ada\x7f", "The header's text holds the control byte 0x7F at byte 4")]:
            _, store = self.server.call("store")
            status, reply = self.server.call(call, {"text": text, "identity": store["identity"]})
            self.assertEqual((status, reply["error"]),
                             (422, words + ", which no signature holds. Nothing was changed."))
        self.assertEqual(self.store_bytes(), before)
        run = self.server.edit("add", input="a\x00b")
        self.assertEqual(run.returncode, 1)
        self.assertIn("plumo-edit: standard input: it is no text: it holds a NUL byte at byte 2",
                      run.stderr)

    def test_tilde_name_on_the_page_is_that_users_home_folder(self):
        other = make_other_user(self, "plumotilde")
        home = pwd.getpwnam(other).pw_dir
        self.server.open_session()
        for typed, stored, warned in [("~%s/sig.txt" % other, home + "/sig.txt", False),
                                      ("~plumo-no-such-user/sig.txt", "~plumo-no-such-user/sig.txt", True)]:
            _, store = self.server.call("store")
            status, reply = self.server.call(
                "set", {"key": "SigFile", "value": typed, "identity": store["identity"]})
            self.assertEqual(status, 200, reply)
            self.assertEqual(self.server.edit("get", "SigFile").stdout, stored + "\n")
            self.assertEqual("No user here is named plumo-no-such-user" in reply["notes"], warned,
                             reply["notes"])

    def test_no_token_no_session_code_twice_no_answer(self):
        before = self.store_bytes()
        status, _ = self.server.call("add", {"text": "x", "identity": "0.0.0.0"}, token="")
        self.assertEqual(status, 403)
        self.server.open_session()
        status, _ = self.server.call("session", {"code": self.server.code}, token="")
        self.assertEqual(status, 403)
        status, _ = self.server.call("entries", {}, token="0" * 64)
        self.assertEqual(status, 403)
        status, _ = self.server.request("GET", "/api/events?token=nothing")
        self.assertEqual(status, 403)
        self.assertEqual(self.store_bytes(), before)

    def test_a_foreign_host_or_origin_is_refused(self):
        self.server.open_session()
        for host in ["evil.example:%d" % self.server.port, "127.0.0.1", "localhost:1"]:
            status, _ = self.server.request("GET", "/", headers={"Host": host})
            self.assertEqual(status, 403, host)
            status, _ = self.server.call("store", headers={"Host": host})
            self.assertEqual(status, 403, host)
        status, _ = self.server.call("store", headers={"Origin": "http://evil.example"})
        self.assertEqual(status, 403)
        status, _ = self.server.call("store", headers={"Host": "localhost:%d" % self.server.port})
        self.assertEqual(status, 200)

    def test_the_pages_files_are_served_under_a_policy_without_inline_code(self):
        for path, kind in [("/", "text/html"), ("/gui_page.js", "text/javascript"),
                           ("/gui_page.css", "text/css"), ("/plumo.svg", "image/svg+xml")]:
            connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
            self.addCleanup(connection.close)
            connection.request("GET", path, headers={"Host": self.server.host})
            response = connection.getresponse()
            body = response.read()
            self.assertEqual(response.status, 200, path)  # no token: they hold no secret
            self.assertTrue(response.getheader("Content-Type").startswith(kind), path)
            self.assertEqual(response.getheader("X-Content-Type-Options"), "nosniff", path)
            policy = response.getheader("Content-Security-Policy")
            self.assertIn("script-src 'self';", policy)
            self.assertIn("style-src 'self';", policy)
            self.assertNotIn("unsafe-inline", policy)
            self.assertGreater(len(body), 0, path)
            status, _ = self.server.request(
                "GET", path, headers={"Host": "evil.example:%d" % self.server.port})
            self.assertEqual(status, 403, path)

    def test_a_change_to_a_store_changed_in_a_terminal_is_refused(self):
        self.server.open_session()
        _, store = self.server.call("store")
        self.assertEqual(self.server.edit("add", input="from the terminal\n").returncode, 0)
        after_terminal = self.store_bytes()
        status, reply = self.server.call("remove", {"number": 1, "identity": store["identity"]})
        self.assertEqual(status, 409, reply)
        self.assertTrue(reply["stale"])
        self.assertEqual(self.store_bytes(), after_terminal)

    def test_bad_requests_are_answered_and_the_server_goes_on(self):
        self.server.open_session()
        status, _ = self.server.call("add", b"{not json")
        self.assertEqual(status, 400)
        oversized = ("POST /api/import HTTP/1.1\r\nHost: %s\r\nX-Plumo-Token: %s\r\n"
                     "Content-Length: %d\r\n\r\n" % (self.server.host, self.server.token, 65 << 20))
        for request, answer in [(oversized.encode(), b" 413 "), (b"NOT HTTP AT ALL\r\n\r\n", b" 400 "),
                                (b"GET / HTTP/1.1\r\nHost: " + b"h" * 20000 + b"\r\n\r\n", b" 413 ")]:
            with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as raw:
                raw.sendall(request)
                self.assertIn(answer, raw.recv(1000), request[:40])
        status, _ = self.server.call("store")
        self.assertEqual(status, 200)

    def test_two_host_headers_are_a_bad_request(self):
        request = ("GET / HTTP/1.1\r\nHost: %s\r\nHost: evil.example\r\n\r\n" % self.server.host)
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as raw:
            raw.sendall(request.encode())
            self.assertIn(b" 400 ", raw.recv(1000))

    def test_the_event_stream_takes_a_ticket_once_never_the_token(self):
        self.server.open_session()
        status, _ = self.server.request("GET", "/api/events?token=" + self.server.token)
        self.assertEqual(status, 403)
        status, reply = self.server.call("ticket")
        self.assertEqual(status, 200, reply)
        stream = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        stream.request("GET", "/api/events?ticket=" + reply["ticket"], headers={"Host": self.server.host})
        answer = stream.getresponse()
        self.assertEqual(answer.status, 200)
        self.assertTrue(answer.readline().startswith(b"event: store"))
        stream.close()
        status, _ = self.server.request("GET", "/api/events?ticket=" + reply["ticket"])
        self.assertEqual(status, 403)

    # A page that reconnects right after its own change must hear the store as it is,
    # or it takes its own change for another program's.
    def test_a_new_streams_first_event_is_the_stores_identity_now(self):
        self.server.open_session()
        _, store = self.server.call("store")
        identity = store["identity"]
        for value in range(10):
            status, reply = self.server.call(
                "set", {"key": "MailClient", "value": "true %d" % value, "identity": identity})
            self.assertEqual(status, 200, reply)
            identity = reply["identity"]
            _, ticket = self.server.call("ticket")
            stream = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
            stream.request("GET", "/api/events?ticket=" + ticket["ticket"],
                           headers={"Host": self.server.host})
            answer = stream.getresponse()
            self.assertEqual(answer.readline(), b"event: store\n")
            self.assertEqual(answer.readline(), b"data: " + identity.encode() + b"\n", value)
            stream.close()

    # Bodies without a token are never read: many connections sending large bodies keep
    # the server's memory as it was.
    def test_unauthenticated_large_bodies_leave_memory_flat(self):
        self.server.open_session()
        before = self.server.memory_kb("VmHWM")
        body = b"x" * (8 << 20)

        def send(path, token):
            header = ("POST %s HTTP/1.1\r\nHost: %s\r\nX-Plumo-Token: %s\r\n"
                      "Content-Type: application/octet-stream\r\nContent-Length: %d\r\n\r\n"
                      % (path, self.server.host, token, len(body))).encode()
            try:
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as raw:
                    raw.sendall(header + body)
                    raw.recv(100)
            except OSError:
                pass  # refused and closed while it sent: what is wanted

        senders = [threading.Thread(target=send, args=("/api/import", "")) for _ in range(40)]
        # With the token, a JSON call's body is still capped near 1 MB.
        senders += [threading.Thread(target=send, args=("/api/add", self.server.token))
                    for _ in range(8)]
        for sender in senders:
            sender.start()
        for sender in senders:
            sender.join(30)
        grown_mb = (self.server.memory_kb("VmHWM") - before) / 1024
        self.assertLess(grown_mb, 48, "the server grew by %d MB" % grown_mb)
        status, _ = self.server.call("store")
        self.assertEqual(status, 200)

    def test_connections_beyond_the_cap_are_closed_at_once(self):
        held = [socket.create_connection(("127.0.0.1", self.server.port), timeout=5)
                for _ in range(48)]
        closed = 0
        for connection in held:
            connection.settimeout(0.5)
            try:
                closed += connection.recv(1) == b""
            except (socket.timeout, ConnectionResetError):
                pass
        self.assertGreaterEqual(closed, 16)
        for connection in held:
            connection.close()
        self.assertTrue(wait_until(lambda: self.server.request("GET", "/")[0] == 200))

    def test_another_users_connections_are_closed_and_take_no_connection_of_the_owners(self):
        name = make_other_user(self, "plumopeer")
        self.server.open_session()
        crowd = subprocess.Popen(["runuser", "-u", name, "--", "/usr/bin/python3", "-c", CROWD,
                                  str(self.server.port)],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(crowd.wait, 10)
        self.addCleanup(crowd.stdin.close)
        self.assertEqual(crowd.stdout.readline(), "40 0\n")
        # While the other user holds all of its connections, the owner's are served.
        self.assertEqual(self.server.request("GET", "/", timeout=3)[0], 200)
        self.assertEqual(self.server.call("store", timeout=3)[0], 200)

    def test_a_held_writers_lock_holds_neither_the_page_nor_another_tab(self):
        self.server.open_session()
        _, store = self.server.call("store")
        holder = subprocess.Popen([HOLD_LOCK, os.path.join(self.directory, "Plumo.ini")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.wait, 10)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline(), "held\n")
        added = {}
        adding = threading.Thread(target=lambda: added.update(reply=self.server.call(
            "add", {"text": "after the lock", "identity": store["identity"]}, timeout=30)))
        adding.start()
        time.sleep(0.3)  # the add now waits for the lock
        # Each would take the lock's 10 s if it waited behind the add.
        self.assertEqual(self.server.request("GET", "/", timeout=3)[0], 200)
        self.assertEqual(self.server.call("store", timeout=3)[0], 200)
        self.assertEqual(self.server.call("entries", {"first": 0, "count": 5}, timeout=3)[0], 200)
        holder.stdin.close()
        adding.join(30)
        self.assertEqual(added["reply"][0], 200, added)
        self.assertIn("after the lock", self.server.edit("list").stdout)

    def test_a_fifo_at_the_stores_name_does_not_hang_the_server(self):
        self.server.open_session()
        store = os.path.join(self.directory, "Plumo.ini")
        os.remove(store)
        os.mkfifo(store)
        writer = os.open(store, os.O_RDWR)  # a writer that never writes: reads would wait
        self.addCleanup(os.close, writer)
        for name in ["store", "entries", "check", "export"]:
            status, reply = self.server.call(name, timeout=3)
            self.assertEqual(status, 422, name)
            self.assertIn("is no ordinary file", reply["error"])
        self.assertEqual(self.server.request("GET", "/", timeout=3)[0], 200)

    def test_sigterm_ends_it(self):
        self.server.process.terminate()
        self.assertEqual(self.server.process.wait(timeout=10), 0)

    def test_ctrl_c_ends_it_and_leaves_the_store_as_it_was(self):
        self.server.open_session()
        status, _ = self.server.call("store")
        self.assertEqual(status, 200)
        before, stored = sorted(os.listdir(self.directory)), self.store_bytes()
        self.server.process.send_signal(signal.SIGINT)
        self.assertEqual(self.server.process.wait(timeout=10), 0)
        self.assertEqual(sorted(os.listdir(self.directory)), before)
        self.assertEqual(self.store_bytes(), stored)

    def test_a_port_taken_is_said(self):
        taken = subprocess.run([PROGRAM, "gui", "--no-browser", "--port", str(self.server.port)],
                               cwd=self.directory, capture_output=True, text=True, timeout=10)
        self.assertEqual(taken.returncode, 1)
        self.assertIn("cannot serve the page on 127.0.0.1:%d" % self.server.port, taken.stderr)


class OutOfDescriptors(unittest.TestCase):
    # UndefinedBehaviorSanitizer checks that memory can be read through a pipe of its
    # own; with every descriptor taken it cannot, and takes sound objects for broken ones.
    @unittest.skipIf("UBSAN_OPTIONS" in os.environ, "the sanitizers need descriptors of their own")
    def test_the_acceptor_rests_rather_than_spins(self):
        directory = scratch_store(PROGRAM, ["one\n"])
        self.addCleanup(shutil.rmtree, directory, True)
        few = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (16, 16))
        server = GuiServer(PROGRAM, directory, preexec_fn=few)
        self.addCleanup(server.stop)
        held = [socket.create_connection(("127.0.0.1", server.port), timeout=5) for _ in range(24)]
        time.sleep(0.5)  # the server has used its descriptors up by now
        before = server.cpu_seconds()
        time.sleep(1)
        self.assertLess(server.cpu_seconds() - before, 0.3, "the acceptor spins")
        for connection in held:
            connection.close()
        self.assertTrue(wait_until(lambda: server.request("GET", "/", timeout=2)[0] == 200))


class TheBrowsersPage(unittest.TestCase):
    """The code reaches the browser through a file only the user can read."""

    def setUp(self):
        self.directory = scratch_store(PROGRAM, ["one\n"])
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.record = tempfile.mkdtemp(prefix="plumo-opener-")
        self.addCleanup(shutil.rmtree, self.record, True)
        os.chmod(self.record, 0o755)
        self.bin = os.path.join(self.record, "bin")
        os.mkdir(self.bin)
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as script:
            script.write(FAKE_OPENER)
        os.chmod(opener, 0o755)
        self.runtime = tempfile.mkdtemp(prefix="plumo-runtime-")  # 0700, as a real one
        self.addCleanup(shutil.rmtree, self.runtime, True)

    def start(self, **environment):
        env = dict(os.environ, PATH=self.bin + ":" + os.environ["PATH"], RECORD=self.record,
                   XDG_RUNTIME_DIR=self.runtime)
        env.update(environment)
        env = {name: value for name, value in env.items() if value is not None}
        server = GuiServer(PROGRAM, self.directory, env=env, browser=True)
        self.addCleanup(server.stop)
        self.assertTrue(wait_until(lambda: os.path.exists(os.path.join(self.record, "page"))))
        with open(os.path.join(self.record, "argv"), "rb") as argv:
            arguments = argv.read().rstrip(b"\0").split(b"\0")
        server.learn_code(os.path.join(self.record, "page"))
        # As every user sees it: the shell, the script, then what plumo-edit gave.
        return server, [argument.decode() for argument in arguments][1:]

    def test_the_code_is_in_a_private_file_never_on_the_openers_command_line(self):
        for runtime in [self.runtime, None]:  # $XDG_RUNTIME_DIR, or a folder of its own
            with self.subTest(XDG_RUNTIME_DIR=runtime):
                for name in ["argv", "mode", "page"]:
                    if os.path.exists(os.path.join(self.record, name)):
                        os.remove(os.path.join(self.record, name))
                server, arguments = self.start(XDG_RUNTIME_DIR=runtime)
                self.assertEqual(len(arguments), 2, arguments)
                page = arguments[1]
                self.assertNotIn(server.code, " ".join(arguments))
                with open(os.path.join(self.record, "mode")) as mode:
                    self.assertEqual(mode.read().split(), ["600", str(os.getuid())])
                with open(os.path.join(self.record, "page")) as held:
                    self.assertIn(server.address, held.read())
                folder = os.path.dirname(page)
                if runtime:
                    self.assertEqual(folder, runtime)
                else:
                    self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700)
                self.assertTrue(os.path.exists(page))
                server.open_session()
                self.assertFalse(os.path.exists(page), "the page is kept after the trade")
                self.assertFalse(os.path.exists(folder) and not runtime)
                server.stop()

    def test_the_file_goes_when_the_server_ends_untraded(self):
        for ending in [lambda server: server.process.terminate(),
                       lambda server: server.process.send_signal(2)]:
            server, arguments = self.start()
            self.assertTrue(os.path.exists(arguments[1]))
            ending(server)
            self.assertEqual(server.process.wait(10), 0)
            self.assertFalse(os.path.exists(arguments[1]))
            os.remove(os.path.join(self.record, "page"))

    def test_a_runtime_folder_others_may_enter_is_not_used(self):
        os.chmod(self.runtime, 0o755)
        _, arguments = self.start()
        self.assertNotEqual(os.path.dirname(arguments[1]), self.runtime)

    def test_another_user_cannot_read_the_file(self):
        name = make_other_user(self, "plumogui")
        os.chmod(self.runtime, 0o711)  # even a folder others may pass through
        for runtime in [None, self.runtime]:
            _, arguments = self.start(XDG_RUNTIME_DIR=runtime)
            read = subprocess.run(["runuser", "-u", name, "--", "cat", arguments[1]],
                                  capture_output=True, timeout=10)
            self.assertNotEqual(read.returncode, 0)
            self.assertEqual(read.stdout, b"")
            os.remove(os.path.join(self.record, "page"))

    def test_a_browser_that_cannot_be_opened_is_said_on_standard_output(self):
        server, arguments = self.start(OPENER_STATUS="3")
        line = server.next_line()
        self.assertIsNotNone(line)
        self.assertIn("the browser could not be opened: xdg-open found no program", line)
        # The message is written at once: its second line is there too.
        self.assertEqual(server.process.stdout.readline(),
                         "Open %s, or %s, in a browser.\n" % (arguments[1], server.address))
        self.assertIn("#" + server.code, server.address)

    def test_the_code_is_not_printed_when_the_browser_opens_the_page(self):
        # Standard output of a program started from a desktop goes to a session log or
        # the journal, which others may read.
        server, _ = self.start()
        self.assertIsNone(server.next_line(timeout=1))
        self.assertTrue(server.code)
        self.assertNotIn(server.code, server.first_line)


class HomeStore(unittest.TestCase):
    def test_without_a_store_here_the_home_store_is_kept_and_created(self):
        home = tempfile.mkdtemp(prefix="plumo-home-")
        self.addCleanup(shutil.rmtree, home, True)
        environment = dict(os.environ, HOME=home)
        server = GuiServer(PROGRAM, home, env=environment)
        self.addCleanup(server.stop)
        self.assertEqual(server.store, os.path.join(home, ".plumo", "Plumo.ini"))
        server.open_session()
        _, store = server.call("store")
        self.assertFalse(store["exists"])
        status, reply = server.call("init", {"mail_client": "true"})
        self.assertEqual(status, 200, reply)
        self.assertTrue(os.path.isfile(server.store))
        # The first start makes the store this system's init makes: LF, no second file.
        with open(server.store, "rb") as made:
            text = made.read()
        self.assertNotIn(b"\r", text)
        self.assertIn(b"\nSig2File=/dev/null\n", text)
        self.assertEqual(os.stat(os.path.dirname(server.store)).st_mode & 0o777, 0o700)

    def test_a_first_start_finds_thunderbird_and_mutt_and_the_click_wires_mutt(self):
        # A blank in the home folder's name, which the line must quote for sh.
        home = tempfile.mkdtemp(prefix="plumo home-")
        self.addCleanup(shutil.rmtree, home, True)
        profile = os.path.join(home, ".thunderbird", "x1.default")
        os.makedirs(profile)
        with open(os.path.join(home, ".thunderbird", "profiles.ini"), "w") as ini:
            ini.write("[Profile0]\nName=default\nIsRelative=1\nPath=x1.default\nDefault=1\n")
        with open(os.path.join(profile, "prefs.js"), "w") as prefs:
            prefs.write('user_pref("mail.identity.id1.useremail", "ada@example.org");\n'
                        'user_pref("mail.identity.id1.attach_signature", false);\n')
        muttrc = os.path.join(home, ".muttrc")
        original = "set realname='Ada'\nset signature=~/.old-signature\n"
        with open(muttrc, "w") as rc:
            rc.write(original)
        os.chmod(muttrc, 0o640)
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith("XDG_")}
        environment["HOME"] = home
        server = GuiServer(PROGRAM, home, env=environment)
        self.addCleanup(server.stop)
        server.open_session()
        _, store = server.call("store")
        signature_file = os.path.join(home, ".plumo", "signature.txt")
        self.assertEqual(store["defaults"]["sig_file"], signature_file)
        status, reply = server.call("init", {"mail_client": "true"})
        self.assertEqual(status, 200, reply)
        _, reply = server.call("store")
        status, _ = server.call("add", {"text": "A fresh one", "identity": reply["identity"]})
        self.assertEqual(status, 200)

        status, found = server.call("mail-clients")
        self.assertEqual(status, 200, found)
        cards = {card["name"]: card for card in found["clients"]}
        self.assertEqual(sorted(cards), ["Thunderbird", "mutt"])
        thunderbird = cards["Thunderbird"]
        self.assertEqual(thunderbird["account"], "ada@example.org")
        self.assertEqual(thunderbird["state"], "none")
        self.assertIsNone(thunderbird["wire"])
        self.assertTrue(any(signature_file in step for step in thunderbird["steps"]))
        mutt = cards["mutt"]
        self.assertEqual(mutt["state"], "other")
        self.assertEqual(mutt["reads"], os.path.join(home, ".old-signature"))
        wire = mutt["wire"]
        self.assertEqual(wire["file"], muttrc)
        self.assertEqual(wire["line"], "set signature=\"plumo --print --store '%s'|\"" % server.store)

        status, reply = server.call("wire-client", {"id": mutt["id"], "file": wire["file"],
                                                    "line": wire["line"].replace("print", "prin")})
        self.assertEqual(status, 409, reply)
        status, done = server.call("wire-client",
                                   {"id": mutt["id"], "file": wire["file"], "line": wire["line"]})
        self.assertEqual(status, 200, done)
        self.assertEqual(done["backup"], muttrc + ".before-plumo")
        with open(done["backup"]) as backup:
            self.assertEqual(backup.read(), original)
        with open(muttrc) as rc:
            self.assertEqual(rc.read(), original + wire["line"] + "\n")
        self.assertEqual(os.stat(muttrc).st_mode & 0o777, 0o640)
        _, found = server.call("mail-clients")
        self.assertEqual([c["state"] for c in found["clients"] if c["name"] == "mutt"], ["fresh"])
        checked = server.edit("--store", server.store, "check")
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

        # The command mutt hands to sh prints the store's signature, its path whole.
        plumo = os.path.join(os.path.dirname(PROGRAM), "plumo")
        if os.access(plumo, os.X_OK):
            command = wire["line"][len('set signature="'):-len('|"')]
            printed = subprocess.run(
                ["sh", "-c", command], capture_output=True, text=True,
                env=dict(environment, PATH=os.path.dirname(PROGRAM) + ":" + os.environ["PATH"]))
            self.assertEqual(printed.returncode, 0, printed.stderr)
            self.assertIn("A fresh one", printed.stdout)

    def wired_refusal(self, home):
        """The mutt card in `home` and what a click on it with the recipe's line gets."""
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith("XDG_")}
        environment["HOME"] = home
        server = GuiServer(PROGRAM, home, env=environment)
        self.addCleanup(server.stop)
        server.open_session()
        status, reply = server.call("init", {"mail_client": "true"})
        self.assertEqual(status, 200, reply)
        _, found = server.call("mail-clients")
        cards = [card for card in found["clients"] if card["name"] == "mutt"]
        self.assertEqual(len(cards), 1, found)
        line = "set signature=\"plumo --print --store '%s'|\"" % server.store
        status, reply = server.call("wire-client", {"id": cards[0]["id"],
                                                    "file": os.path.join(home, ".muttrc"),
                                                    "line": line})
        return cards[0], status, reply

    def test_no_click_writes_through_a_link_out_of_home_or_another_users_file(self):
        home = tempfile.mkdtemp(prefix="plumo-home-")
        outside = tempfile.mkdtemp(prefix="plumo-outside-")
        self.addCleanup(shutil.rmtree, home, True)
        self.addCleanup(shutil.rmtree, outside, True)
        target = os.path.join(outside, "muttrc")
        with open(target, "w") as rc:
            rc.write("set signature=~/.old\n")
        os.symlink(target, os.path.join(home, ".muttrc"))
        card, status, reply = self.wired_refusal(home)
        self.assertIsNone(card["wire"])
        self.assertTrue(any("outside your home folder" in step for step in card["steps"]), card)
        self.assertEqual(status, 422, reply)
        with open(target) as rc:
            self.assertEqual(rc.read(), "set signature=~/.old\n")
        self.assertEqual(os.listdir(outside), ["muttrc"])

    def test_no_click_writes_another_users_file(self):
        other = make_other_user(self, "plumorc")
        home = tempfile.mkdtemp(prefix="plumo-home-")
        self.addCleanup(shutil.rmtree, home, True)
        muttrc = os.path.join(home, ".muttrc")
        with open(muttrc, "w") as rc:
            rc.write("set signature=~/.old\n")
        shutil.chown(muttrc, user=other)
        card, status, reply = self.wired_refusal(home)
        self.assertIsNone(card["wire"])
        self.assertTrue(any("another user" in step for step in card["steps"]), card)
        self.assertEqual(status, 422, reply)
        with open(muttrc) as rc:
            self.assertEqual(rc.read(), "set signature=~/.old\n")
        self.assertFalse(os.path.exists(muttrc + ".before-plumo"))


# Stands in for systemctl: records each call's arguments, one line each, answers
# show-environment and cat, and keeps is-enabled true between enable and disable.
FAKE_SYSTEMCTL = """#!/bin/sh
echo "$*" >> "$RECORD/systemctl"
case "$2" in
  show-environment|cat) exit 0 ;;
  enable) touch "$RECORD/enabled"; exit 0 ;;
  disable) rm -f "$RECORD/enabled"; exit 0 ;;
  is-enabled) test -e "$RECORD/enabled" ;;
  *) exit 1 ;;
esac
"""


def watcher_processes(store):
    """The process ids of plumo --watch --store STORE."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as cmdline:
                words = cmdline.read().split(b"\0")[:-1]
        except OSError:
            continue
        if len(words) == 4 and words[0].endswith(b"/plumo") and words[1:] == [
                b"--watch", b"--store", store.encode()]:
            found.append(int(name))
    return found


def descriptor_targets(pid):
    targets = {}
    for descriptor in os.listdir("/proc/%d/fd" % pid):
        try:
            targets[int(descriptor)] = os.readlink("/proc/%d/fd/%s" % (pid, descriptor))
        except OSError:
            pass
    return targets


class GuiWatcher(unittest.TestCase):
    """The watcher from the page, and plumo --watch on the command line, agreeing."""

    def setUp(self):
        self.directory = scratch_store(PROGRAM, ["one\n", "two\n"])
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.store = os.path.join(self.directory, "Plumo.ini")
        self.plumo = os.path.join(os.path.dirname(PROGRAM), "plumo")
        if not os.access(self.plumo, os.X_OK):
            self.skipTest("plumo is not built beside plumo-edit")
        self.home = tempfile.mkdtemp(prefix="plumo-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.record = os.path.join(self.home, "record")
        os.mkdir(self.record)
        tools = os.path.join(self.home, "bin")
        os.mkdir(tools)
        with open(os.path.join(tools, "systemctl"), "w") as systemctl:
            systemctl.write(FAKE_SYSTEMCTL)
        os.chmod(os.path.join(tools, "systemctl"), 0o755)
        self.environment = dict(os.environ, HOME=self.home, RECORD=self.record,
                                XDG_CONFIG_HOME=os.path.join(self.home, "conf"),
                                PATH=tools + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        self.environment.pop("DISPLAY", None)
        self.environment.pop("WAYLAND_DISPLAY", None)
        # Whatever a test leaves running is stopped, as the command line stops it.
        self.addCleanup(self.stop_with_cli, self.directory)

    def serve(self, directory):
        server = GuiServer(PROGRAM, directory, env=self.environment)
        self.addCleanup(server.stop)
        server.open_session()
        return server

    def stop_with_cli(self, directory):
        return subprocess.run([self.plumo, "--watch", "--stop"], cwd=directory, capture_output=True,
                              text=True, env=self.environment, timeout=20)

    def running(self, server):
        status, state = server.call("watcher")
        self.assertEqual(status, 200, state)
        return state["running"]

    def test_started_from_the_page_stopped_by_the_command_line(self):
        server = self.serve(self.directory)
        self.assertFalse(self.running(server))
        status, state = server.call("watcher-start", timeout=20)
        self.assertEqual(status, 200, state)
        self.assertTrue(state["running"])
        [pid] = watcher_processes(self.store)
        # A program of its own: another session, the null device for its streams, and
        # nothing of the server's, its listening socket least of all.
        self.assertNotEqual(os.getsid(pid), os.getsid(server.process.pid))
        watcher_fds = descriptor_targets(pid)
        for standard in (0, 1, 2):
            self.assertEqual(watcher_fds[standard], "/dev/null")
        server_sockets = {target for target in descriptor_targets(server.process.pid).values()
                          if target.startswith("socket:")}
        self.assertTrue(server_sockets)
        self.assertFalse(server_sockets & set(watcher_fds.values()))
        # It writes the signature at once; the page shows it.
        self.assertTrue(wait_until(lambda: server.call("watcher")[1]["last"] is not None))
        last = server.call("watcher")[1]["last"]
        self.assertEqual(last["file"], os.path.join(self.directory, "sig.txt"))
        self.assertRegex(last["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
        self.assertIn(last["text"], ["one\n", "two\n"])
        status, again = server.call("watcher-start", timeout=20)
        self.assertEqual(status, 422, again)
        self.assertTrue(again["running"])
        # It outlives the page.
        server.stop()
        self.assertEqual(watcher_processes(self.store), [pid])
        server = self.serve(self.directory)
        self.assertTrue(self.running(server))
        self.assertEqual(self.stop_with_cli(self.directory).returncode, 0)
        self.assertFalse(self.running(server))
        self.assertTrue(wait_until(lambda: not os.path.exists("/proc/%d" % pid)
                                   or open("/proc/%d/stat" % pid).read().split(") ")[1][0] == "Z"))

    def test_started_by_the_command_line_stopped_from_the_page(self):
        server = self.serve(self.directory)
        watcher = subprocess.Popen([self.plumo, "--watch"], cwd=self.directory, env=self.environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(watcher.wait, 20)
        self.assertTrue(wait_until(lambda: self.running(server)))
        status, state = server.call("watcher-stop", timeout=20)
        self.assertEqual(status, 200, state)
        self.assertFalse(state["running"])
        self.assertEqual(watcher.wait(timeout=10), 0)
        status, state = server.call("watcher-stop", timeout=20)
        self.assertEqual(status, 422)
        self.assertIn("No watcher runs", state["error"])

    def test_an_autostart_entry_for_another_store_is_written_and_removed(self):
        server = self.serve(self.directory)
        status, state = server.call("watcher", timeout=20)
        self.assertEqual(state["login_possible"], ["autostart"])
        status, state = server.call("watcher-login", {"on": True}, timeout=20)
        self.assertEqual(status, 200, state)
        entry = state["login"]["path"]
        self.assertEqual(state["login"]["kind"], "autostart")
        self.assertEqual(os.path.dirname(entry), os.path.join(self.home, "conf", "autostart"))
        self.assertRegex(os.path.basename(entry), r"^plumo-watch-[0-9a-f]{12}\.desktop$")
        with open(entry) as made:
            lines = made.read().splitlines()
        plumo = os.path.join(os.path.dirname(os.path.realpath(PROGRAM)), "plumo")
        self.assertIn('Exec="%s" --watch --store "%s"' % (plumo, self.store), lines)
        self.assertFalse(os.path.exists(os.path.join(self.record, "enabled")))
        status, state = server.call("watcher-login", {"on": False}, timeout=20)
        self.assertEqual(status, 200, state)
        self.assertIsNone(state["login"])
        self.assertFalse(os.path.exists(entry))

    def test_the_home_store_starts_at_login_by_the_user_unit(self):
        os.mkdir(os.path.join(self.home, ".plumo"))
        shutil.copy(self.store, os.path.join(self.home, ".plumo", "Plumo.ini"))
        empty = tempfile.mkdtemp(prefix="plumo-elsewhere-")
        self.addCleanup(shutil.rmtree, empty, True)
        server = self.serve(empty)
        self.assertEqual(server.store, os.path.join(self.home, ".plumo", "Plumo.ini"))
        status, state = server.call("watcher", timeout=20)
        self.assertEqual(state["login_possible"], ["systemd", "autostart"])
        self.assertIsNone(state["login"])
        status, state = server.call("watcher-login", {"on": True}, timeout=20)
        self.assertEqual(status, 200, state)
        self.assertEqual(state["login"], {"kind": "systemd", "path": "plumo-watch.service"})
        status, state = server.call("watcher-login", {"on": False}, timeout=20)
        self.assertEqual(status, 200, state)
        self.assertIsNone(state["login"])
        with open(os.path.join(self.record, "systemctl")) as record:
            calls = record.read().splitlines()
        self.assertIn("--user enable --now plumo-watch.service", calls)
        self.assertIn("--user disable plumo-watch.service", calls)
        self.assertTrue(all(call.startswith("--user ") for call in calls), calls)
        self.assertFalse(os.path.exists(os.path.join(self.home, "conf")))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    HOLD_LOCK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
