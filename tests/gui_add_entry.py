"""Adds an entry through a running plumo-edit gui, as its page would.

Usage: gui_add_entry.py ADDRESS TEXT
ADDRESS is the one plumo-edit gui opens, with its one-time code after the '#'.
"""

import http.client
import json
import sys
import urllib.parse


def post(address, name, body, token=""):
    url = urllib.parse.urlsplit(address)
    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=30)
    connection.request("POST", "/api/" + name, json.dumps(body).encode(),
                       {"X-Plumo-Token": token, "Content-Type": "application/json"})
    response = connection.getresponse()
    reply = json.loads(response.read())
    connection.close()
    if response.status != 200:
        sys.exit("%s: %d %s" % (name, response.status, reply))
    return reply


def main(address, text):
    token = post(address, "session", {"code": urllib.parse.urlsplit(address).fragment})["token"]
    identity = post(address, "store", {}, token)["identity"]
    post(address, "add", {"text": text, "identity": identity}, token)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
