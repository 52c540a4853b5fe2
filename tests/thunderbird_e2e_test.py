"""The Thunderbird add-on in a real Thunderbird under Xvfb: drafts saved with it carry one
signature from the set the store's rules choose.

Usage: thunderbird_e2e_test.py XPI [--host HOST]
HOST is plumo-thunderbird-host; without it a stand-in host answers, a script that speaks
the same protocol and answers from the test store's entries by the same rules.
Exits with 77 (skipped) where thunderbird, Xvfb, xdotool or dbus-daemon is missing,
unless PLUMO_REQUIRE_THUNDERBIRD is set. A failure leaves a screenshot,
thunderbird_e2e_failure.png, in the working directory (with imagemagick's import).
"""

import argparse
import email
import email.policy
import html as html_module
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

XPI = None
HOST = None
EXTENSION_ID = "thunderbird@plumo.example"
HOST_NAME = "plumo_thunderbird"
TOOLS = ["thunderbird", "Xvfb", "xdotool", "dbus-daemon"]

HEADER = ["-- ", "Ada Lovelace"]
ENTRIES = [
    (["Work: the Analytical Engine", "weaves algebraical patterns."], ["work"]),
    (["Work: numbers are the servants", "of the Engine."], ["work"]),
    (["Short: tea at five."], ["short"]),
    (["Short: back soon."], ["short"]),
    (["That brain of mine is", "something more than merely mortal."], []),
]
RULES = ["to:*@work.example = #work", "reply = #short"]
STALE_SIGNATURE = "-- \nAda Lovelace\nA stale signature from the watcher's file\n"


def store_text():
    lines = ["[Files]", "MailClient=thunderbird", "SigFile=signature.txt", "Sig2File=/dev/null",
             f"Sigs={len(ENTRIES)}", "", "[Rules]", *RULES, "", "[Header]", *HEADER, ";", "", "[Body]",
             ";"]
    for entry, tags in ENTRIES:
        lines += entry
        lines.append(("; " + " ".join("#" + tag for tag in tags)) if tags else ";")
    return "\n".join(lines) + "\n"


def entries_tagged(tag):
    return [tuple(entry) for entry, tags in ENTRIES if tag is None or tag in tags]


# The stand-in host: the native-messaging protocol, and the rules above as a table.
STAND_IN_HOST = r'''#!/usr/bin/python3
import fnmatch, json, os, struct, sys
LOG = @LOG@
HEADER = @HEADER@
ENTRIES = @ENTRIES@
def answer(request):
    addresses = [a.split("<")[-1].rstrip(">").strip().lower() for a in request["to"] + request["cc"]]
    if any(fnmatch.fnmatchcase(a, "*@work.example") for a in addresses):
        chosen = [e for e, tags in ENTRIES if "work" in tags]
    elif request["kind"] == "reply":
        chosen = [e for e, tags in ENTRIES if "short" in tags]
    else:
        chosen = [e for e, tags in ENTRIES]
    count = sum(1 for _ in open(LOG)) if os.path.exists(LOG) else 0
    return {"text": "\n".join(HEADER + chosen[count % len(chosen)]) + "\n"}
while True:
    length = sys.stdin.buffer.read(4)
    if len(length) < 4:
        break
    request = json.loads(sys.stdin.buffer.read(struct.unpack("=I", length)[0]))
    reply = json.dumps(answer(request)).encode()
    with open(LOG, "a") as log:
        log.write(json.dumps(request) + "\n")
    sys.stdout.buffer.write(struct.pack("=I", len(reply)) + reply)
    sys.stdout.buffer.flush()
'''

REPLIED_MESSAGE = """From: Bob <bob@friends.example>
To: Ada Lovelace <ada@home.example>
Subject: Tea on Sunday?
Date: Fri, 25 Dec 2026 10:00:00 +0000
Message-ID: <tea@friends.example>
MIME-Version: 1.0
Content-Type: text/plain; charset=UTF-8

Shall we have tea on Sunday?
"""


def profile_prefs(drafts, compose_html, signature_file):
    prefs = {
        "mail.accountmanager.accounts": "account1,account2",
        "mail.accountmanager.defaultaccount": "account1",
        "mail.accountmanager.localfoldersserver": "server2",
        "mail.account.account1.identities": "id1",
        "mail.account.account1.server": "server1",
        "mail.account.account2.server": "server2",
        # A POP account that never connects, its mail in Local Folders; drafts go there.
        "mail.server.server1.type": "pop3",
        "mail.server.server1.hostname": "127.0.0.1",
        "mail.server.server1.port": 9,
        "mail.server.server1.userName": "ada",
        "mail.server.server1.name": "ada@home.example",
        "mail.server.server1.login_at_startup": False,
        "mail.server.server1.check_new_mail": False,
        "mail.server.server1.deferred_to_account": "account2",
        "mail.server.server2.type": "none",
        "mail.server.server2.hostname": "Local Folders",
        "mail.server.server2.userName": "nobody",
        "mail.server.server2.name": "Local Folders",
        "mail.identity.id1.fullName": "Ada Lovelace",
        "mail.identity.id1.useremail": "ada@home.example",
        "mail.identity.id1.compose_html": compose_html,
        "mail.identity.id1.draft_folder": drafts,
        "mail.identity.id1.drafts_folder_picker_mode": "1",
        "mail.identity.id1.fcc": False,
        "mail.identity.id1.attach_signature": signature_file is not None,
        "mail.shell.checkDefaultClient": False,
        "mailnews.start_page.enabled": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.enabled": False,
        "mail.provider.suppress_dialog_on_startup": True,
        # The add-on, unsigned, from the profile's extensions folder, enabled at start.
        "xpinstall.signatures.required": False,
        "extensions.autoDisableScopes": 0,
        "extensions.startupScanScopes": 1,
    }
    if signature_file is not None:
        prefs["mail.identity.id1.sig_file"] = signature_file
    return "".join(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in prefs.items())


def wait_for(condition, what, timeout=30, quietly=False):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            if quietly:
                return None
            raise AssertionError(f"timed out after {timeout} s waiting for {what() if callable(what) else what}")
        time.sleep(0.2)


class Desktop:
    """Xvfb and a session bus (Thunderbird's -compose reaches the running one over it)."""

    def __init__(self, scratch):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=[write],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as display:
            self.display = ":" + display.readline().strip()
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, text=True, cwd=scratch)
        self.bus_address = self.bus.stdout.readline().strip()

    def stop(self):
        for process in (self.bus, self.xvfb):
            process.terminate()
            process.wait(10)


class ThunderbirdSession:
    """One Thunderbird on a scratch home and profile, driven by xdotool."""

    def __init__(self, desktop, home, profile, with_addon):
        self.profile = profile
        self.environment = dict(os.environ, HOME=home, DISPLAY=desktop.display,
                                DBUS_SESSION_BUS_ADDRESS=desktop.bus_address, MOZ_CRASHREPORTER_DISABLE="1")
        self.log = open(os.path.join(home, "thunderbird.log"), "wb")
        self.process = subprocess.Popen(["thunderbird", "--profile", profile], env=self.environment,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: self.window("Mozilla Thunderbird$"), "Thunderbird's main window", 90)
        if with_addon:
            wait_for(self.extension_active, f"{EXTENSION_ID} installed and active", 60)

    def extension_active(self):
        try:
            with open(os.path.join(self.profile, "extensions.json")) as f:
                addons = json.load(f)["addons"]
        except (OSError, ValueError, KeyError):
            return False
        return any(a["id"] == EXTENSION_ID and a.get("active") for a in addons)

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment, capture_output=True,
                              text=True, check=False).stdout.split()

    def window(self, name):
        found = self.xdotool("search", "--onlyvisible", "--name", name)
        return found[0] if found else None

    def keys(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--clearmodifiers", *keys)

    def thunderbird(self, *arguments):
        subprocess.run(["thunderbird", "--profile", self.profile, *arguments], env=self.environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=60)

    def screenshot(self, path):
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", path], env=self.environment, check=False)

    def stop(self):
        if self.process.returncode is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def message_text(message):
    for part in message.walk():
        if part.get_content_type() in ("text/plain", "text/html"):
            return part.get_content_type(), part.get_content()
    raise AssertionError(f"no text in the draft {message['Subject']}")


def html_lines(html):
    """The HTML body as the lines a reader sees: white space collapsed, <br> and the ends
    of blocks as line ends."""
    body = re.sub(r"(?is)^.*<body[^>]*>|</body>.*$", "", html)
    body = re.sub(r"\s+", " ", body)
    body = re.sub(r"(?i)<br\s*/?>|</(div|p|blockquote)>", "\n", body)
    body = re.sub(r"(?s)<[^>]+>", "", body)
    lines = [line.strip() for line in html_module.unescape(body).replace("\u00a0", " ").split("\n")]
    return ["-- " if line == "--" else line for line in lines]


class ThunderbirdDrafts(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="plumo-thunderbird-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.home = os.path.join(self.scratch, "home")
        os.makedirs(os.path.join(self.home, ".plumo"))
        with open(os.path.join(self.home, ".plumo", "Plumo.ini"), "w") as store:
            store.write(store_text())
        self.signature_file = os.path.join(self.home, ".plumo", "signature.txt")
        with open(self.signature_file, "w") as signature:
            signature.write(STALE_SIGNATURE)
        self.host_log = os.path.join(self.scratch, "host-requests.log")
        self.install_host()
        self.desktop = Desktop(self.scratch)
        self.addCleanup(self.desktop.stop)

    def install_host(self):
        host = HOST
        if host is None:
            host = os.path.join(self.scratch, "stand-in-host.py")
            script = (STAND_IN_HOST.replace("@LOG@", repr(self.host_log)).replace("@HEADER@", repr(HEADER))
                      .replace("@ENTRIES@", repr(ENTRIES)))
            with open(host, "w") as f:
                f.write(script)
            os.chmod(host, stat.S_IRWXU)
        # Where Thunderbird on Linux looks for a user's native-messaging hosts.
        folder = os.path.join(self.home, ".mozilla", "native-messaging-hosts")
        os.makedirs(folder)
        manifest = {"name": HOST_NAME, "description": "Plumo's signatures for Thunderbird",
                    "path": host, "type": "stdio", "allowed_extensions": [EXTENSION_ID]}
        with open(os.path.join(folder, HOST_NAME + ".json"), "w") as f:
            json.dump(manifest, f)

    def start(self, name, compose_html, signature_file, with_addon=True):
        profile = os.path.join(self.scratch, name)
        os.makedirs(os.path.join(profile, "extensions"))
        if with_addon:
            shutil.copy(XPI, os.path.join(profile, "extensions", EXTENSION_ID + ".xpi"))
        drafts = "mailbox://nobody@Local%20Folders/Drafts"
        with open(os.path.join(profile, "user.js"), "w") as f:
            f.write(profile_prefs(drafts, compose_html, signature_file))
        with open(os.path.join(self.scratch, "tea.eml"), "w") as f:
            f.write(REPLIED_MESSAGE)
        session = ThunderbirdSession(self.desktop, self.home, profile, with_addon)
        self.addCleanup(session.stop)
        self.addCleanup(self.screenshot_on_failure, session)
        return session

    def screenshot_on_failure(self, session):
        outcome = getattr(self, "_outcome", None)
        errors = getattr(getattr(outcome, "result", None), "errors", []) + \
            getattr(getattr(outcome, "result", None), "failures", [])
        if any(test is self for test, _ in errors) or not getattr(outcome, "success", True):
            session.screenshot(os.path.abspath("thunderbird_e2e_failure.png"))
            with open(session.log.name, errors="replace") as log:
                sys.stderr.write(log.read()[-4000:])

    def requests(self):
        if HOST is not None or not os.path.exists(self.host_log):
            return []
        with open(self.host_log) as log:
            return [json.loads(line) for line in log]

    def drafts(self, session, subject):
        path = os.path.join(session.profile, "Mail", "Local Folders", "Drafts")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            messages = [email.message_from_bytes(text.partition(b"\n")[2], policy=email.policy.default)
                        for text in re.split(rb"(?m)^From ", f.read()) if text]
        # Every save appends the draft; the one saved over is marked expunged and stays.
        return [m for m in messages if m["Subject"] == subject]

    def signature_of(self, message):
        """The lines below the one -- line, to the quote or the end (None without a -- line),
        and the body's lines."""
        kind, text = message_text(message)
        lines = html_lines(text) if kind == "text/html" else text.replace("\r\n", "\n").split("\n")
        separators = [i for i, line in enumerate(lines) if line == "-- "]
        self.assertLessEqual(len(separators), 1, f"-- lines in {lines!r}")
        if not separators:
            return None, lines
        signature = []
        for line in lines[separators[0] + 1:]:
            if line.strip() == "" or line.startswith(">") or line.endswith("wrote:"):
                break
            signature.append(line)
        return signature, lines

    def save_draft(self, session, window, subject, wanted):
        """Saves the compose window's draft until it holds a signature of the wanted set:
        the add-on may still be waiting for the host."""
        state = {"seen": 0, "last": None}

        def saved_with_signature():
            session.keys(window, "ctrl+s")
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                drafts = self.drafts(session, subject)
                if len(drafts) > state["seen"]:
                    state["seen"] = len(drafts)
                    signature, state["last"] = self.signature_of(drafts[-1])
                    return signature is not None and signature[:1] == HEADER[1:] and tuple(signature[1:]) in wanted
                time.sleep(0.2)
            return False

        wait_for(saved_with_signature,
                 lambda: f"a draft of {subject!r} with a signature of {wanted}; the last: {state['last']!r}", 40)
        return state["last"]

    def compose(self, session, subject, open_window, wanted, asks_host=True):
        requests_before = len(self.requests())
        open_window()
        window = wait_for(lambda: session.window(f"^Write: {subject}"), f"the compose window {subject!r}")
        if HOST is None and asks_host:
            wait_for(lambda: len(self.requests()) > requests_before, f"the host asked for {subject!r}")
        lines = self.save_draft(session, window, subject, wanted)
        session.keys(window, "ctrl+w")
        wait_for(lambda: not session.window(f"^Write: {subject}"), f"the compose window {subject!r} closed")
        return lines

    def new_message(self, session, address, subject, wanted, asks_host=True):
        return self.compose(session, subject, lambda: session.thunderbird(
            "-compose", f"to={address},subject={subject}"), wanted, asks_host)

    def reply(self, session, wanted, asks_host=True):
        def open_reply():
            session.thunderbird(os.path.join(self.scratch, "tea.eml"))
            viewer = wait_for(lambda: session.window("^Tea on Sunday"), "the message window")

            # Keys reach a message window only once it has loaded: press until it replies.
            def replying():
                session.keys(viewer, "ctrl+r")
                return wait_for(lambda: session.window("^Write: Re: Tea"), "", 3, quietly=True)
            wait_for(replying, "the reply's compose window")
        return self.compose(session, "Re: Tea on Sunday?", open_reply, wanted, asks_host)

    def check_formats(self, session, html):
        work = self.new_message(session, "bob@work.example", "Work", entries_tagged("work"))
        other = self.new_message(session, "carol@friends.example", "Other", entries_tagged(None))
        replied = self.reply(session, entries_tagged("short"))
        for lines in (work, other, replied):
            self.assertNotIn(["", "", ""], [lines[i:i + 3] for i in range(len(lines))],
                             f"blank lines added in {lines!r}")
        if HOST is None:
            sent = self.requests()
            self.assertEqual({r["format"] for r in sent}, {"html" if html else "plain"})
            self.assertEqual({tuple(sorted(r)) for r in sent}, {("cc", "format", "from", "kind", "store", "to")})
            self.assertIn("reply", {r["kind"] for r in sent})
            self.assertEqual({r["from"] for r in sent}, {"ada@home.example"})
        return work, other, replied

    def test_plain_text_identity_with_the_watchers_file(self):
        # Thunderbird's own drafts first, without the add-on, for the lines around the
        # signature that the add-on must keep as they are.
        control = self.start("control", False, self.signature_file, with_addon=False)
        stale = [("A stale signature from the watcher's file",)]
        own_new = self.new_message(control, "bob@work.example", "Work", stale, asks_host=False)
        own_reply = self.reply(control, stale, asks_host=False)
        control.stop()

        session = self.start("plain", False, self.signature_file)
        work, other, replied = self.check_formats(session, html=False)
        for own, lines in ((own_new, work), (own_new, other), (own_reply, replied)):
            self.assertEqual(lines[:lines.index("-- ")], own[:own.index("-- ")], "the lines above the signature")
            self.assertLessEqual(trailing_blank_lines(lines), trailing_blank_lines(own), f"blank lines in {lines!r}")
        # Thunderbird's own placement stays: the reply's signature below the quote.
        self.assertLess(replied.index("> Shall we have tea on Sunday?"), replied.index("-- "))

    def test_html_identity_without_a_signature(self):
        session = self.start("html", True, None)
        _, _, replied = self.check_formats(session, html=True)
        self.assertLess(replied.index("Shall we have tea on Sunday?"), replied.index("-- "))


def trailing_blank_lines(lines):
    return len(lines) - len("\n".join(lines).rstrip().split("\n"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("xpi")
    parser.add_argument("--host")
    arguments, rest = parser.parse_known_args()
    XPI = os.path.abspath(arguments.xpi)
    HOST = os.path.abspath(arguments.host) if arguments.host else None
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("needs " + ", ".join(missing) + " (Debian's thunderbird, xvfb, xdotool, dbus-daemon)")
        sys.exit(1 if os.environ.get("PLUMO_REQUIRE_THUNDERBIRD") else 77)
    unittest.main(argv=[sys.argv[0], *rest])
