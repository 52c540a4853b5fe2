"""The README's recipes for mutt and neomutt, word for word, in the real client: it runs
in tmux, is driven by keys, sends through a local script that keeps each message in a
file, and writes every message with a script as its editor. No network, no fixed
waits: every step waits for the screen or for the sent files, within a bound.

Usage: mail_client_test.py PLUMO README CLIENT
CLIENT is mutt or neomutt. Exits with 77 (skipped) where tmux or CLIENT is missing,
unless PLUMO_REQUIRE_MAIL_CLIENTS is set.
"""

import email
import email.policy
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
README = None
CLIENT = None
TMUX = shutil.which("tmux")
STEP_SECONDS = 15

HEADER = "-- \nAda Lovelace\n"

# Keeps each message that the client sends in a file of its own, put in place whole.
SENDMAIL = """#!/bin/sh
new=$(mktemp "$HOME/sent/message.XXXXXX") && cat > "$new" && mv "$new" "$new.eml"
"""
# Writes the message: its text goes above the signature the client put in.
EDITOR = """#!/bin/sh
{ printf 'Hello.\\n'; cat "$1"; } > "$1.new" && mv "$1.new" "$1"
"""


def readme_blocks(language):
    """The README's blocks of `language` in its section on mutt and neomutt, in order."""
    with open(README, encoding="utf-8") as f:
        section = f.read().split("\n### mutt and neomutt\n", 1)[1].split("\n### ", 1)[0]
    return [block.split("\n```", 1)[0] + "\n"
            for block in section.split("```%s\n" % language)[1:]]


def store_text(entries, rules=""):
    """A store whose entries are (text, tags) pairs, with the [Rules] section `rules`."""
    body = "".join("%s;%s\n" % (text, "".join(" #" + tag for tag in tags))
                   for text, tags in entries)
    return ("[Files]\nMailClient=true\nSigFile=signature.txt\nSig2File=/dev/null\n"
            "Sigs=%d\n\n%s[Header]\n%s;\n\n[Body]\n;\n%s"
            % (len(entries), rules, HEADER, body))


def write_file(path, text, mode=0o644):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


class MailClientSession:
    """CLIENT in a tmux server of its own, in a home of its own."""

    def __init__(self, home, muttrc):
        self.home = home
        self.socket = os.path.join(home, "tmux.sock")
        self.sent_folder = os.path.join(home, "sent")
        bin_folder = os.path.join(home, "bin")
        for folder in (self.sent_folder, bin_folder, os.path.join(home, "Mail"),
                       os.path.join(home, "tmp")):
            os.makedirs(folder)
        os.symlink(PROGRAM, os.path.join(bin_folder, "plumo"))
        write_file(os.path.join(bin_folder, "sendmail"), SENDMAIL, 0o755)
        write_file(os.path.join(bin_folder, "editor"), EDITOR, 0o755)
        write_file(os.path.join(home, "inbox"), "")
        settings = ('set sendmail="~/bin/sendmail"\nset editor="~/bin/editor"\n'
                    'set tmpdir="~/tmp"\nset folder="~/Mail"\nset copy=no\n'
                    'set from="ada@example.org"\nset charset="utf-8"\n')
        write_file(os.path.join(home, "muttrc"), settings + muttrc)
        # A client that ends at once stays on the screen, with what it said.
        write_file(os.path.join(home, "tmux.conf"), "set -g remain-on-exit on\n")
        environment = {"HOME": home, "PATH": bin_folder + ":/usr/bin:/bin",
                       "LANG": "C.UTF-8", "TERM": "screen"}
        self.tmux("-f", os.path.join(home, "tmux.conf"), "new-session", "-d", "-s", "mail",
                  "-x", "100", "-y", "30", "--", shutil.which(CLIENT), "-n", "-F",
                  os.path.join(home, "muttrc"), "-f", os.path.join(home, "inbox"),
                  environment=environment)

    def tmux(self, *arguments, environment=None):
        return subprocess.run([TMUX, "-S", self.socket, *arguments], check=True,
                              capture_output=True, text=True, timeout=STEP_SECONDS,
                              env=environment).stdout

    def stop(self):
        subprocess.run([TMUX, "-S", self.socket, "kill-server"], capture_output=True,
                       timeout=STEP_SECONDS)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "mail")

    def wait_for(self, what, condition):
        deadline = time.monotonic() + STEP_SECONDS
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("%s: no %s within %d s; the screen:\n%s"
                                     % (CLIENT, what, STEP_SECONDS, self.screen()))
            time.sleep(0.05)

    def wait_for_prompt(self, prompt):
        self.wait_for("prompt %r" % prompt,
                      lambda: self.screen().rstrip("\n").split("\n")[-1].startswith(prompt))

    def wait_for_screen(self, words):
        self.wait_for(repr(words), lambda: words in self.screen())

    def type_line(self, text):
        self.tmux("send-keys", "-t", "mail", "-l", text)
        self.tmux("send-keys", "-t", "mail", "Enter")

    def key(self, key):
        self.tmux("send-keys", "-t", "mail", key)

    def sent_files(self):
        return glob.glob(os.path.join(self.sent_folder, "*.eml"))

    def send(self, to, subject):
        """Composes a message from the index, as a user does, and waits until it is sent."""
        already = len(self.sent_files())
        self.wait_for_screen("m:Mail")
        self.key("m")
        self.wait_for_prompt("To:")
        self.type_line(to)
        self.wait_for_prompt("Subject:")
        self.type_line(subject)
        self.wait_for_screen("y:Send")
        self.key("y")
        self.wait_for("sent message %r" % subject, lambda: len(self.sent_files()) > already)

    def signatures(self):
        """Each sent message's signature by its recipient and subject, in no order."""
        found = []
        for path in self.sent_files():
            with open(path, "rb") as f:
                message = email.message_from_binary_file(f, policy=email.policy.default)
            text = message.get_content()
            assert text.startswith("Hello.\n"), text
            found.append((message["To"], message["Subject"], text[len("Hello.\n"):]))
        return found


class MailClient(unittest.TestCase):
    def start(self, entries, muttrc, rules=""):
        home = tempfile.mkdtemp(prefix="plumo-%s-" % CLIENT)
        self.addCleanup(shutil.rmtree, home, True)
        os.makedirs(os.path.join(home, ".plumo"))
        write_file(os.path.join(home, ".plumo", "Plumo.ini"), store_text(entries, rules))
        session = MailClientSession(home, muttrc)
        self.addCleanup(session.stop)
        return session

    def test_three_messages_get_three_different_signatures(self):
        entries = [("The Analytical Engine weaves algebraical patterns.\n", []),
                   ("Gruesse aus Wien!\n", []),
                   ("That brain of mine is something more than merely mortal.\n", [])]
        # The store's header brings the one "-- " line.
        session = self.start(entries, readme_blocks("muttrc")[0])
        for number in range(1, 4):
            session.send("bob@example.net", "message %d" % number)
        signatures = [signature for _, _, signature in session.signatures()]
        self.assertCountEqual(signatures, [HEADER + text for text, _ in entries])

    def test_a_send_hook_gives_each_recipient_its_set(self):
        long_text = "line one\nline two\nline three\nline four\n"
        work = [("Figures attached.\n" + long_text, ["work"]),
                ("Meeting at ten.\n" + long_text, ["work"])]
        short = [("See you!\n", [])]
        private = [("Greetings from Vienna.\n" + long_text, []),
                   ("Back on Monday.\n" + long_text, [])]
        session = self.start(work + short + private, readme_blocks("muttrc")[1])
        # The list's and the work hook's choices must not stay for the next message.
        session.send("boss@work.example", "work")
        session.send("friend@home.example", "private")
        session.send("plumo-users@lists.example", "list")
        session.send("colleague@work.example", "work again")
        drawn = {subject: signature for _, subject, signature in session.signatures()}
        for subject, chosen_from in [("work", work), ("work again", work), ("list", short),
                                     ("private", short + private)]:
            with self.subTest(subject=subject):
                self.assertIn(drawn[subject], [HEADER + text for text, _ in chosen_from])
        self.assertNotEqual(drawn["work"], drawn["work again"])

    def test_a_send_hook_passes_an_address_that_the_rules_match(self):
        work = [("Figures attached.\n", ["work"]), ("Meeting at ten.\n", ["work"])]
        private = [("Greetings from Vienna.\n", []), ("Back on Monday.\n", [])]
        session = self.start(work + private, readme_blocks("muttrc")[2],
                             readme_blocks("ini")[0])
        session.send("boss@work.example", "work")
        session.send("friend@home.example", "private")
        session.send("colleague@work.example", "work again")
        drawn = {subject: signature for _, subject, signature in session.signatures()}
        for subject, chosen_from in [("work", work), ("work again", work), ("private", private)]:
            with self.subTest(subject=subject):
                self.assertIn(drawn[subject], [HEADER + text for text, _ in chosen_from])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    README = sys.argv.pop(1)
    CLIENT = sys.argv.pop(1)
    if not TMUX or not shutil.which(CLIENT):
        print("needs tmux and %s" % CLIENT)
        # Where the clients are meant to be (the gate), their absence is a failure.
        sys.exit(1 if os.environ.get("PLUMO_REQUIRE_MAIL_CLIENTS") else 77)
    unittest.main()
