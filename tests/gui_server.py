"""Starts the real plumo-edit gui in a scratch directory, for the end-to-end tests."""

import http.client
import json
import os
import re
import select
import subprocess
import tempfile


class GuiServer:
    def __init__(self, program, directory, *arguments, env=None, browser=False, preexec_fn=None):
        self.program = program
        self.directory = directory
        self.process = subprocess.Popen(
            [program, *arguments, "gui", *([] if browser else ["--no-browser"])], cwd=directory,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env,
            preexec_fn=preexec_fn)
        line = self.first_line = self.process.stdout.readline()
        # The code is printed only where the page must be opened by hand.
        found = re.search(r"for (.*): (http://127\.0\.0\.1:(\d+)/(?:#([0-9a-f]+))?)$", line.strip())
        if not found or bool(found.group(4)) == browser:
            self.stop()
            raise AssertionError("no fit address in %r; stderr: %s" % (line, self.process.stderr.read()))
        self.store, self.address = found.group(1), found.group(2)
        self.port, self.code = int(found.group(3)), found.group(4)
        self.host = "127.0.0.1:%d" % self.port
        self.token = None

    def learn_code(self, page_file):
        """Takes the code from the page file that a browser was given."""
        with open(page_file) as page:
            found = re.search(r'url=(http://127\.0\.0\.1:\d+/#([0-9a-f]+))"', page.read())
        assert found, "no address in " + page_file
        self.address, self.code = found.group(1), found.group(2)

    def request(self, method, path, body=b"", headers=None, timeout=10):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        sent = {"Host": self.host}
        sent.update(headers or {})
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, data

    def call(self, name, body=None, token=None, headers=None, timeout=10):
        sent = {"X-Plumo-Token": token if token is not None else (self.token or "")}
        sent.update(headers or {})
        raw = body if isinstance(body, bytes) else json.dumps(body or {}).encode()
        status, data = self.request("POST", "/api/" + name, raw, sent, timeout)
        try:
            return status, json.loads(data)
        except ValueError:
            return status, data

    def open_session(self):
        status, reply = self.call("session", {"code": self.code}, token="")
        assert status == 200, reply
        self.token = reply["token"]

    def next_line(self, timeout=10):
        """The next line the server prints on standard output, or None after `timeout`."""
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        return self.process.stdout.readline() if ready else None

    def memory_kb(self, key="VmHWM"):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        raise AssertionError("no %s for the server" % key)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def edit(self, *arguments, input=None, text=True):
        return subprocess.run([self.program, *arguments], cwd=self.directory, input=input,
                              capture_output=True, text=text)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            return self.process.wait(timeout=10)
        finally:
            self.process.stdout.close()
            self.process.stderr.close()


def scratch_store(program, entries):
    """A fresh directory with a store of `entries`, made by plumo-edit itself."""
    directory = tempfile.mkdtemp(prefix="plumo-gui-")
    subprocess.run([program, "init", "--mail-client", "true", "--sig-file", "sig.txt", "--lf"],
                   cwd=directory, check=True, capture_output=True)
    for entry in entries:
        subprocess.run([program, "add"], cwd=directory, input=entry, text=True, check=True,
                       capture_output=True)
    return directory
