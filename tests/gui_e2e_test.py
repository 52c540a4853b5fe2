"""plumo-edit gui end to end: the real program, HTTP to it, and the store on disk.

Usage: gui_e2e_test.py PLUMO-EDIT
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from gui_server import GuiServer, scratch_store

PROGRAM = None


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

    def test_sigterm_ends_it(self):
        self.server.process.terminate()
        self.assertEqual(self.server.process.wait(timeout=10), 0)

    def test_a_port_taken_is_said(self):
        taken = subprocess.run([PROGRAM, "gui", "--no-browser", "--port", str(self.server.port)],
                               cwd=self.directory, capture_output=True, text=True, timeout=10)
        self.assertEqual(taken.returncode, 1)
        self.assertIn("cannot serve the page on 127.0.0.1:%d" % self.server.port, taken.stderr)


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


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
