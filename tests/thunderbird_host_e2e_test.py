"""plumo-thunderbird-host end to end: the built host as Thunderbird starts it, framed
requests on a pipe to its standard input, framed answers read from its standard output,
and real stores in scratch folders.

Usage: thunderbird_host_e2e_test.py PLUMO-THUNDERBIRD-HOST PLUMO
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HOST = None
PLUMO = None
MANIFEST_ARGUMENTS = ["/usr/lib/mozilla/native-messaging-hosts/plumo_thunderbird.json",
                      "thunderbird@plumo.example"]


def frame(payload):
    data = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
    return struct.pack("=I", len(data)) + data


def read_frames(data):
    """The JSON of each frame in `data`, which must hold whole frames and nothing else."""
    answers = []
    while data:
        assert len(data) >= 4, f"a cut length: {data!r}"
        (length,) = struct.unpack("=I", data[:4])
        assert len(data) >= 4 + length, f"a cut answer: {data!r}"
        answers.append(json.loads(data[4:4 + length].decode("utf-8")))
        data = data[4 + length:]
    return answers


def store_text(entries, rules="", header="-- \nJane Doe\n"):
    rules_part = f"[Rules]\n{rules}\n" if rules else ""
    body = "".join(f"{entry};\n" for entry in entries)
    return f"[Files]\nSigFile=signature.txt\n{rules_part}[Header]\n{header};\n\n[Body]\n;\n{body}"


class Host:
    """The host running, as Thunderbird runs it: started without a shell, from another
    working directory than the store's."""

    def __init__(self, home, cwd="/"):
        env = dict(os.environ, HOME=home)
        self.process = subprocess.Popen([HOST] + MANIFEST_ARGUMENTS, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        cwd=cwd, env=env)

    def ask(self, request):
        """One request and its answer, while the host runs on."""
        self.process.stdin.write(frame(request))
        self.process.stdin.flush()
        header = self.process.stdout.read(4)
        (length,) = struct.unpack("=I", header)
        return json.loads(self.process.stdout.read(length).decode("utf-8"))

    def end(self):
        out, err = self.process.communicate(timeout=10)
        return self.process.returncode, out, err


def run_host(data, home, cwd="/"):
    """Everything at once, then the end of input: the exit status, the answers, stderr."""
    result = subprocess.run([HOST] + MANIFEST_ARGUMENTS, input=data, capture_output=True,
                            cwd=cwd, env=dict(os.environ, HOME=home), timeout=30)
    return result.returncode, read_frames(result.stdout), result.stderr.decode()


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="plumo-host-")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(os.path.join(self.home, ".plumo"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def write_store(self, text, folder="mail", name="Plumo.ini"):
        path = os.path.join(self.dir, folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        return path


class Protocol(Scratch):
    def test_frames_as_a_table(self):
        relative = {"store": "Plumo.ini"}
        relative_error = {"error": "the store Plumo.ini is no full path; name it from the root"}
        oversized = struct.pack("=I", 64 * 1024 + 1) + b"{" * (64 * 1024 + 1)
        cases = [
            ("no input", b"", [], 0),
            ("one request", frame(relative), [relative_error], 0),
            ("no json", frame(b'{"to": [') + frame(relative),
             [{"error": "the request is no JSON"}, relative_error], 0),
            ("not an object", frame(b"[1, 2]") + frame(relative),
             [{"error": "the request is no JSON object"}, relative_error], 0),
            ("an unknown field", frame({"store": "Plumo.ini", "subject": "x"}), [relative_error], 0),
            ("a wrong type", frame({"cc": "a@b.example"}),
             [{"error": '"cc" must be a list of addresses'}], 0),
            ("oversized, then read on", oversized + frame(relative),
             [{"error": "the request is 65537 bytes long; at most 65536 are read"},
              relative_error], 0),
            ("a huge length, read past", struct.pack("=I", 8 << 20) + b" " * (8 << 20) +
             frame(relative),
             [{"error": "the request is 8388608 bytes long; at most 65536 are read"},
              relative_error], 0),
            ("truncated", frame(relative) + struct.pack("=I", 100) + b'{"store":',
             [relative_error, {"error": "the request ended before its announced length"}], 1),
        ]
        for name, data, answers, status in cases:
            with self.subTest(name):
                code, got, err = run_host(data, self.home)
                self.assertEqual(got, answers)
                self.assertEqual(code, status, err)
                self.assertEqual(bool(err), status != 0, err)

    def test_a_request_split_across_writes_is_read_whole(self):
        host = Host(self.home)
        data = frame({"store": "Plumo.ini"})
        for i in range(len(data)):
            host.process.stdin.write(data[i:i + 1])
            host.process.stdin.flush()
            time.sleep(0.002)
        header = host.process.stdout.read(4)
        (length,) = struct.unpack("=I", header)
        self.assertIn("no full path", json.loads(host.process.stdout.read(length))["error"])
        self.assertEqual(host.end()[0], 0)

    def test_the_host_answers_each_request_before_the_next_comes(self):
        host = Host(self.home)
        for _ in range(3):
            self.assertIn("error", host.ask({"store": "relative"}))
        self.assertEqual(host.end(), (0, b"", b""))


class Signatures(Scratch):
    ENTRIES = ["Work one\n", "Work two\n", "Short\n", "Home one\n", "Home two\n"]
    TAGGED = ["Work one\n; #work", "Work two\n; #work", "Short\n; #short",
              "Home one\n; #home", "Home two\n; #home"]

    def tagged_store(self, rules):
        body = "".join(f"{entry}\n" for entry in self.TAGGED)
        return (f"[Rules]\n{rules}\n[Header]\n-- \nJane Doe\n;\n\n[Body]\n;\n{body}")

    def print_text(self, store, *arguments):
        result = subprocess.run([PLUMO, "--print", "--store", store, *arguments],
                                capture_output=True, cwd="/", timeout=30)
        return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode()

    def test_the_rules_as_plumo_print_applies_them(self):
        rules = ("to:*@work.example = #work\nreply = #short\nfrom:*@quiet.example = none\n"
                 "to:*@list.example = #nothing\n")
        store = self.write_store(self.tagged_store(rules))
        work = {"Work one", "Work two"}
        home = {"Work one", "Work two", "Short", "Home one", "Home two"}
        cases = [
            ("new, to work", {"to": ["Bob <bob@work.example>"]}, work),
            ("new, work in cc", {"to": ["x@y.example"], "cc": ["c@WORK.example"]}, work),
            ("a reply", {"to": ["x@y.example"], "kind": "reply"}, {"Short"}),
            ("to work, as a reply: the first rule wins", {"to": ["a@work.example"], "kind": "reply"},
             work),
            ("forward, no rule", {"to": ["x@y.example"], "kind": "forward"}, home),
            ("no rule", {"to": ["x@y.example"]}, home),
            ("relaxing", {"to": ["l@list.example"]}, home),
            ("none", {"from": "me@quiet.example", "to": ["x@y.example"]}, None),
        ]
        for name, request, allowed in cases:
            with self.subTest(name):
                answer = run_host(frame(dict(request, store=store)), self.home)[1][0]
                if allowed is None:
                    self.assertEqual(answer, {"none": True, "rule": 3})
                    continue
                self.assertIn("text", answer, answer)
                lines = answer["text"].split("\n")
                self.assertEqual(lines[:2], ["-- ", "Jane Doe"])
                self.assertIn(lines[2], allowed)
                arguments = [f"--to={a}" for a in request.get("to", []) + request.get("cc", [])]
                if "from" in request:
                    arguments.append(f"--from={request['from']}")
                arguments.append(f"--kind={request.get('kind', 'new')}")
                status, printed, _ = self.print_text(store, *arguments)
                self.assertEqual(status, 0)
                self.assertIn(printed.split("\n")[2], allowed)

    def test_the_rule_alone_draws_nothing(self):
        store = self.write_store(self.tagged_store("to:*@work.example = #work\n"))
        answers = run_host(frame({"store": store, "to": ["a@work.example"], "draw": False}) +
                           frame({"store": store, "to": ["x@y.example"], "draw": False}),
                           self.home)[1]
        self.assertEqual(answers, [{"rule": 1}, {"rule": None}])
        self.assertFalse(os.path.exists(store + ".seen"))

    def test_a_broken_rule_is_an_error_that_names_its_line(self):
        store = self.write_store(self.tagged_store("to:*@work.example #work\n"))
        answer = run_host(frame({"store": store}), self.home)[1][0]
        self.assertIn("error", answer)
        self.assertIn("2", answer["error"])
        status, _, err = self.print_text(store)
        self.assertEqual(status, 1)

    def test_the_round_is_shared_with_plumo_print(self):
        store = self.write_store(store_text([f"Entry {i}\n" for i in range(1, 7)]))
        host = Host(self.home)
        drawn = []
        for i in range(6):
            if i % 2:
                drawn.append(self.print_text(store)[1].split("\n")[2])
            else:
                drawn.append(host.ask({"store": store, "to": ["a@b.example"]})["text"].split("\n")[2])
        self.assertEqual(host.end()[0], 0)
        self.assertEqual(sorted(drawn), [f"Entry {i}" for i in range(1, 7)])

    def test_the_home_store_for_a_null_store(self):
        self.write_store(store_text(["Only one\n"]), folder="home/.plumo")
        answer = run_host(frame({"store": None}), self.home)[1][0]
        self.assertEqual(answer, {"text": "-- \nJane Doe\nOnly one\n", "rule": None})

    def test_line_ends_and_bytes_as_utf8(self):
        store = self.write_store(
            b"[Header]\r\n-- \r\nJ\xc3\xbcrgen\r\n;\r\n\r\n[Body]\r\n;\r\n\x93Caf\xe9\x94 \x81\r\n;\r\n")
        answer = run_host(frame({"store": store}), self.home)[1][0]
        self.assertEqual(answer, {"text": "-- \nJürgen\n“Café” \u0081\n", "rule": None})

    def test_writes_nothing_but_the_rounds_state_file(self):
        text = store_text(["One\n", "Two\n"]).replace("[Files]\n", "[Files]\nRev=1\nSig2File=news.txt\n")
        store = self.write_store(text)
        folder = os.path.dirname(store)
        code, answers, err = run_host(frame({"store": store}) * 3, self.home, cwd=folder)
        self.assertEqual(code, 0, err)
        self.assertTrue(all("text" in a for a in answers), answers)
        with open(store, encoding="utf-8") as f:
            self.assertEqual(f.read(), text)
        left = set(os.listdir(folder)) - {"Plumo.ini", "Plumo.ini.seen", "Plumo.ini.seen.lock",
                                          "Plumo.ini.lock"}
        self.assertEqual(left, set())
        self.assertEqual(set(os.listdir(self.home)), {".plumo"})

    def test_a_folder_that_takes_no_new_file_still_gives_a_signature(self):
        # Root writes in any folder: the host runs as another user, who may only read it.
        if os.getuid() != 0 or not shutil.which("useradd") or not shutil.which("runuser"):
            self.skipTest("needs root, useradd and runuser to make another user")
        name = "plumohost%d" % os.getpid()
        made = subprocess.run(["useradd", "--no-create-home", name], capture_output=True)
        if made.returncode != 0:
            self.skipTest("useradd failed: %s" % made.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["userdel", name], capture_output=True)
        store = self.write_store(store_text(["One\n", "Two\n"]))
        os.chmod(self.dir, 0o755)
        os.chmod(os.path.dirname(store), 0o755)
        result = subprocess.run(["runuser", "-u", name, "--", HOST] + MANIFEST_ARGUMENTS,
                                input=frame({"store": store}) * 2, capture_output=True,
                                cwd="/", env=dict(os.environ, HOME=self.home), timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        answers = read_frames(result.stdout)
        self.assertEqual(len(answers), 2)
        for answer in answers:
            self.assertIn(answer.get("text", "").split("\n")[2:3], [["One"], ["Two"]], answer)
        self.assertEqual(os.listdir(os.path.dirname(store)), ["Plumo.ini"])

    def test_a_missing_store_is_an_error(self):
        answer = run_host(frame({"store": os.path.join(self.dir, "none", "Plumo.ini")}),
                          self.home)[1][0]
        self.assertIn("error", answer)


if __name__ == "__main__":
    HOST, PLUMO = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
