"""plumo-edit gui in a real browser: Debian's chromium, headless, driven by Selenium.

Usage: gui_browser_test.py PLUMO-EDIT [SCREENSHOT-FOLDER]
With a folder, the README's pictures of the page are saved there. axe-core is read from
PLUMO_AXE_CORE (its axe.min.js), else from the folder .ci/run installs it in.
Exits with 77 (skipped) where Selenium, chromium or chromedriver is missing, unless
PLUMO_REQUIRE_BROWSER is set.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    webdriver = None

from gui_server import GuiServer, scratch_store

PROGRAM = None
SCREENSHOTS = None
AXE_CORE = os.environ.get("PLUMO_AXE_CORE",
                          "/usr/local/share/plumo-test-tools/node_modules/axe-core/axe.min.js")
SECTIONS = ["entries", "header", "clients", "watcher", "rules", "settings", "check"]
CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")


def start_browser(downloads=None):
    options = webdriver.ChromeOptions()
    if downloads:
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads, "download.prompt_for_download": False})
    options.binary_location = CHROMIUM
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1100,1400",
                     "--disable-dev-shm-usage", "--no-first-run"]:
        options.add_argument(argument)
    # The console, where the browser says what the page's policy refused.
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class GuiInBrowser(unittest.TestCase):
    def setUp(self):
        self.directory = scratch_store(PROGRAM, ["Old pond\nfrog jumps in\n", "second\n"])
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.server = GuiServer(PROGRAM, self.directory)
        self.addCleanup(self.server.stop)
        self.downloads = tempfile.mkdtemp(prefix="plumo-downloads-")
        self.addCleanup(shutil.rmtree, self.downloads, True)
        self.browser = start_browser(self.downloads)
        self.addCleanup(self.browser.quit)
        self.wait = WebDriverWait(self.browser, 10)

    def store(self):
        with open(os.path.join(self.directory, "Plumo.ini"), "rb") as store:
            return store.read().decode()

    def listed(self):
        return self.server.edit("list").stdout

    def element(self, element_id):
        return self.browser.find_element(By.ID, element_id)

    def open_section(self, name):
        self.browser.find_element(By.CSS_SELECTOR, '#sections [data-section="%s"]' % name).click()
        self.wait.until(expected_conditions.visibility_of_element_located(
            (By.CSS_SELECTOR, 'section[data-name="%s"]' % name)))

    def choose_entry(self, number):
        """Clicks entry `number` in the list, which shows it whole beside or under it."""
        self.click_fresh('#entries li[data-number="%d"] .pick' % number)
        self.wait.until(expected_conditions.text_to_be_present_in_element(
            (By.ID, "detail-title"), "Entry %d" % number))

    def wait_for_text(self, element_id, words):
        self.wait.until(expected_conditions.text_to_be_present_in_element((By.ID, element_id), words))

    def click_fresh(self, selector):
        """Clicks `selector`, found again where the page has just drawn it anew."""
        for _ in range(5):
            try:
                return self.wait.until(expected_conditions.element_to_be_clickable(
                    (By.CSS_SELECTOR, selector))).click()
            except StaleElementReferenceException:
                time.sleep(0.1)
        self.fail("%s is drawn anew again and again" % selector)

    def click(self, label):
        self.click_fresh('[aria-label="%s"]' % label)

    def wait_for_status(self, words):
        self.wait.until(expected_conditions.text_to_be_present_in_element((By.ID, "status"), words))

    def wait_for_store(self, condition):
        deadline = time.monotonic() + 10
        while not condition(self.store()):
            self.assertLess(time.monotonic(), deadline, self.store())
            time.sleep(0.05)

    def policy_refusals(self):
        """What the browser refused by the page's policy since it was last asked."""
        return [entry["message"] for entry in self.browser.get_log("browser")
                if "Content Security Policy" in entry["message"]]

    def page_script(self, script):
        """The value of the page's asynchronous `script`, which ends with `done(value)`."""
        return self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];\n" + script)

    def test_every_edit_of_the_page_reaches_the_store(self):
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="2"]')))
        self.assertNotIn("#", self.browser.current_url)  # the code is not kept in the address

        # Add an entry.
        self.element("new-entry").send_keys("Added in the browser\nsecond line")
        self.element("add-button").click()
        self.wait_for_store(lambda s: "Added in the browser" in s)
        self.assertIn("Sigs=3\n", self.store())
        self.assertEqual(self.listed(), "1\tOld pond\n2\tsecond\n3\tAdded in the browser\n")

        # A line add refuses is refused before saving, with add's reason.
        self.element("new-entry").send_keys(";not an entry")
        self.element("add-button").click()
        self.wait.until(expected_conditions.text_to_be_present_in_element(
            (By.ID, "new-entry-verdict"), "Cannot be stored"))
        self.element("new-entry").clear()

        # Edit entry 1 in place.
        self.choose_entry(1)
        self.click("Edit entry 1")
        area = self.element("edit-1")
        area.clear()
        area.send_keys("New pond")
        self.click("Save entry 1")
        self.wait_for_store(lambda s: "New pond" in s)
        self.assertEqual(self.listed(), "1\tNew pond\n2\tsecond\n3\tAdded in the browser\n")

        # Remove entry 2: the question shows its text.
        self.choose_entry(2)
        self.click("Remove entry 2")
        question = self.wait.until(expected_conditions.alert_is_present())
        self.assertEqual(question.text, "Remove entry 2?\n\nsecond")
        question.accept()
        self.wait_for_store(lambda s: ";\nsecond\n;" not in s)
        self.assertIn("Sigs=2\n", self.store())

        # The header and a setting.
        self.open_section("header")
        header = self.element("header")
        header.clear()
        header.send_keys("-- \nAda")
        self.element("header-button").click()
        self.wait_for_store(lambda s: "[Header]\n-- \nAda\n;\n" in s)
        self.open_section("settings")
        rev = self.element("setting-Rev")
        self.assertEqual(rev.get_attribute("type"), "checkbox")
        self.assertFalse(rev.is_selected())
        rev.click()
        self.browser.find_element(By.CSS_SELECTOR, '[data-key="Rev"]').click()
        self.wait_for_store(lambda s: "Rev=1\n" in s)
        # A mail client that is not there is said beside its field when saved.
        client = self.element("setting-MailClient")
        client.clear()
        client.send_keys("thunderbrd")
        self.browser.find_element(By.CSS_SELECTOR, '[data-key="MailClient"]').click()
        self.wait.until(expected_conditions.text_to_be_present_in_element(
            (By.ID, "setting-MailClient-feedback"), "thunderbrd"))
        self.wait_for_store(lambda s: "MailClient=thunderbrd\n" in s)

        # Import a fortune file through the file input.
        self.open_section("entries")
        fortunes = os.path.join(tempfile.mkdtemp(prefix="plumo-fortunes-"), "fortunes")
        self.addCleanup(shutil.rmtree, os.path.dirname(fortunes), True)
        with open(fortunes, "w") as file:
            file.write("imported one\n%\nimported two\n")
        self.element("import-file").send_keys(fortunes)
        self.element("import-button").click()
        self.wait_for_store(lambda s: "imported two" in s)
        self.assertIn("Sigs=4\n", self.store())
        self.wait_for_text("transfer-feedback", "2 entries imported.")
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="4"]')))

        # A tab that still shows the store from before a terminal's add: an add takes
        # nothing of the terminal's, so it is made after all, and both are kept.
        stale = self.browser.execute_script("return identity")
        self.assertEqual(self.server.edit("add", input="from a terminal\n").returncode, 0)
        self.wait_for_status("changed by another program")
        self.browser.execute_script("identity = arguments[0]", stale)
        self.element("new-entry").send_keys("from a stale tab")
        self.element("add-button").click()
        self.wait_for_store(lambda s: "from a terminal\n;\nfrom a stale tab\n;\n" in s)
        self.wait_for_text("add-feedback", "Added as entry 6.")
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="6"]')))
        self.assertEqual(self.policy_refusals(), [])

    # The download is the store's bytes, not the page's reading of them as UTF-8.
    def test_export_downloads_the_bytes_in_one_click(self):
        self.assertEqual(self.server.edit("add", input="caf\xe9 cr\xe8me\n".encode("latin-1"),
                                          text=False).returncode, 0)
        expected = self.server.edit("export", text=False).stdout
        self.assertIn(b"caf\xe9", expected)
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="3"]')))
        self.element("export-button").click()
        saved = os.path.join(self.downloads, "plumo-entries.txt")
        deadline = time.monotonic() + 10
        while not os.path.exists(saved):
            self.assertLess(time.monotonic(), deadline, os.listdir(self.downloads))
            time.sleep(0.05)
        with open(saved, "rb") as download:
            self.assertEqual(download.read(), expected)
        self.assertEqual(self.policy_refusals(), [])

    # A store that can no longer be read shows no entries of the store it was.
    def test_a_store_that_became_a_directory_leaves_no_old_entries_on_screen(self):
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="2"]')))
        store = os.path.join(self.directory, "Plumo.ini")
        os.remove(store)
        os.mkdir(store)
        self.wait.until(lambda _: "error" in self.element("status").get_attribute("class"))
        self.wait.until(lambda _: not self.browser.find_elements(By.CSS_SELECTOR, "#entries li"))
        self.assertFalse(self.element("header").is_displayed())

    def test_the_policy_allows_the_page_and_refuses_inline_script_and_style(self):
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="2"]')))
        self.assertEqual(self.policy_refusals(), [])
        # What the policy would let an injected text do, were it to allow inline code.
        self.browser.execute_script(
            "document.body.insertAdjacentHTML('beforeend', "
            "'<p id=\"injected\" style=\"color: red\">x</p>"
            "<img src=\"data:,\" onerror=\"window.breached = 1\" onload=\"window.breached = 1\">')")
        refusals = []
        deadline = time.monotonic() + 10
        while len(refusals) < 2:
            self.assertLess(time.monotonic(), deadline, "the console shows %r" % refusals)
            refusals += self.policy_refusals()
            time.sleep(0.05)
        self.assertIsNone(self.browser.execute_script("return window.breached"))
        self.assertNotEqual(self.element("injected").value_of_css_property("color"),
                            "rgba(255, 0, 0, 1)")

    def test_the_settings_and_the_line_limit_are_the_servers(self):
        self.assertEqual(self.server.edit("add", input="x" * 85 + "\n").returncode, 0)
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="3"]')))
        store = self.page_script("call('store').then(done);")
        rows = store["setting_rows"]
        self.assertIn("Rev", [row["key"] for row in rows])
        shown = """done(Array.from(document.querySelectorAll(arguments[0] + ' label')).map(
            (label) => [label.textContent, label.htmlFor, !!document.getElementById(label.htmlFor)]));"""
        self.assertEqual(self.page_script(shown.replace("arguments[0]", "'#settings'")),
                         [[row["label"], "setting-" + row["key"], True] for row in rows])
        self.assertEqual(self.page_script(shown.replace("arguments[0]", "'#init-settings'")),
                         [[row["label"], "init-" + row["key"], True] for row in rows if row["init"]])
        for row in rows:
            field = self.element("setting-" + row["key"])
            if row["kind"] == "flag":
                self.assertEqual(field.is_selected(), store["settings"][row["key"]] == "1")
            else:
                self.assertEqual(field.get_attribute("value"), store["settings"][row["key"]])
        cut = self.browser.find_element(By.CSS_SELECTOR, '#entries li[data-number="3"] .cut')
        self.assertEqual(cut.text, "x" * (85 - store["line_limit"]))
        self.assertEqual(self.policy_refusals(), [])


    def test_the_store_is_created_from_the_rows_the_server_lists(self):
        os.remove(os.path.join(self.directory, "Plumo.ini"))
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.visibility_of_element_located((By.ID, "create-button")))
        self.browser.find_element(By.CSS_SELECTOR, "#init-advanced summary").click()
        for key, value in [("MailClient", "true"), ("Sig2File", "second.txt")]:
            self.element("init-" + key).clear()
            self.element("init-" + key).send_keys(value)
        self.element("create-button").click()
        # A new store is empty, which is no failed search.
        self.wait_for_text("empty-list", "No entries yet")
        self.assertNotIn("No entry matches", self.element("section-entries").text)
        # This system's defaults: LF lines on Linux.
        self.assertIn("[Files]\nMailClient=true\n", self.store())
        self.assertIn("Sig2File=second.txt\n", self.store())
        self.assertEqual(self.policy_refusals(), [])

    def test_the_page_opens_from_its_private_file_which_then_goes(self):
        self.server.stop()
        record = tempfile.mkdtemp(prefix="plumo-opener-")
        self.addCleanup(shutil.rmtree, record, True)
        with open(os.path.join(record, "xdg-open"), "w") as opener:
            opener.write('#!/bin/sh\nprintf %s "$1" > "$0.page"\n')
        os.chmod(os.path.join(record, "xdg-open"), 0o755)
        env = dict(os.environ, PATH=record + ":" + os.environ["PATH"])
        env.pop("XDG_RUNTIME_DIR", None)
        self.server = GuiServer(PROGRAM, self.directory, env=env, browser=True)
        self.addCleanup(self.server.stop)
        noted = os.path.join(record, "xdg-open.page")
        deadline = time.monotonic() + 10
        while not os.path.exists(noted):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        with open(noted) as page:
            page_file = page.read()
        self.browser.get("file://" + page_file)
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="2"]')))
        self.assertEqual(self.browser.current_url, "http://127.0.0.1:%d/" % self.server.port)
        self.assertFalse(os.path.exists(page_file))
        self.assertEqual(self.policy_refusals(), [])

    def open_page(self, number=1):
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, '#entries li[data-number="%d"]' % number)))

    def test_tags_are_edited_in_place_and_filter_the_list(self):
        self.open_page(2)
        self.choose_entry(1)
        self.element("tag-input").send_keys("haiku\n")
        self.wait_for_store(lambda s: "Old pond\nfrog jumps in\n; #haiku\n" in s)
        self.wait.until(expected_conditions.text_to_be_present_in_element(
            (By.CSS_SELECTOR, '#entries li[data-number="1"] .tags'), "#haiku"))
        self.choose_entry(2)
        self.element("tag-input").send_keys("short work")
        self.click("Add tag to entry 2")
        self.wait_for_store(lambda s: "second\n; #short #work\n" in s)
        # The entry is shown anew with its tags before the next is typed.
        self.wait.until(expected_conditions.text_to_be_present_in_element(
            (By.CSS_SELECTOR, "#detail .tag-editor"), "#work"))
        self.assertEqual(self.server.edit("list", "--tag", "short").stdout, "2\tsecond\t#short #work\n")
        # A tag no entry may carry is refused beside the entry, and nothing changes.
        before = self.store()
        self.element("tag-input").send_keys("no/way\n")
        self.wait.until(lambda _: "error" in self.element("detail-feedback").get_attribute("class"))
        self.assertEqual(self.store(), before)

        # The filter keeps only the entries with the tag, either case.
        self.element("tag-filter").send_keys("HAIKU")
        listed = ("return Array.from(document.querySelectorAll('#entries > li[data-number]'))"
                  ".map((item) => item.dataset.number)")
        self.wait.until(lambda _: self.browser.execute_script(listed) == ["1"])
        self.assertEqual(self.element("counts").text, "1 of 2 entries")
        self.choose_entry(1)
        self.click("Remove the tag haiku from entry 1")
        self.wait_for_store(lambda s: "frog jumps in\n;\n" in s)
        self.wait_for_text("empty-list", "No entry matches.")
        self.assertEqual(self.policy_refusals(), [])

    def test_a_rule_is_saved_and_a_message_previewed(self):
        self.assertEqual(self.server.edit("tag", "2", "short").returncode, 0)
        self.open_page(2)
        self.open_section("rules")
        rules = self.element("rules")
        # What rules --set refuses is refused here, said beside the box, and the text stays.
        rules.send_keys("reply = #short\nto *@work.example")
        self.element("rules-button").click()
        self.wait_for_text("rules-feedback", "line 2")
        self.assertNotIn("[Rules]", self.store())
        self.assertEqual(rules.get_attribute("value"), "reply = #short\nto *@work.example")
        rules.clear()
        rules.send_keys("reply = #short\nforward = none")
        self.element("rules-button").click()
        self.wait_for_store(lambda s: "[Rules]\nreply = #short\nforward = none\n" in s)
        self.assertEqual(self.server.edit("rules").stdout, "reply = #short\nforward = none\n")

        Select(self.element("preview-kind")).select_by_value("reply")
        self.element("preview-to").send_keys("ada@example.org")
        self.element("preview-button").click()
        # Where the rule stands, as preview says it in a terminal: the store's line, which
        # the rules' box does not count.
        self.wait_for_text("preview-rule", "Chosen by rule 1 (line 2 of the store): reply = #short.")
        self.assertEqual(self.element("preview").text, "second")
        Select(self.element("preview-kind")).select_by_value("forward")
        self.element("preview-button").click()
        self.wait_for_text("preview-rule", "Chosen by rule 2 (line 3 of the store): forward = none. "
                           "The rule's action is none: no signature.")
        self.assertEqual(self.element("preview").text, "(no signature for this message)")
        Select(self.element("preview-kind")).select_by_value("new")
        self.element("preview-button").click()
        self.wait_for_text("preview-rule", "No rule names this message")
        # A rule's tag that no entry has: the page says the entry was drawn without it.
        rules.send_keys("\nto:*@lists.example = #nothing")
        self.element("rules-button").click()
        self.wait_for_store(lambda s: "to:*@lists.example = #nothing\n" in s)
        self.element("preview-to").clear()
        self.element("preview-to").send_keys("ada@lists.example")
        self.element("preview-button").click()
        self.wait_for_text("preview-rule", "Chosen by rule 3 (line 4 of the store): "
                           "to:*@lists.example = #nothing. No entry passes #nothing; drawn without them.")
        # An edit elsewhere leaves no stale preview.
        self.open_section("header")
        self.element("header").send_keys("Ada")
        self.element("header-button").click()
        self.wait_for_store(lambda s: "Ada" in s)
        self.open_section("rules")
        self.assertFalse(self.element("preview").is_displayed())
        self.assertEqual(self.element("preview-rule").text, "")
        self.assertEqual(self.policy_refusals(), [])

    def test_preview_of_an_entry_is_shown_beside_it_and_check_links_to_entries(self):
        self.assertEqual(self.server.edit("add", input="x" * 90 + "\n").returncode, 0)
        self.open_page(3)
        self.choose_entry(2)
        self.click("Preview entry 2")
        self.wait.until(expected_conditions.visibility_of_element_located(
            (By.CSS_SELECTOR, "#detail .text-box.preview")))
        self.assertIn("second", self.browser.find_element(By.CSS_SELECTOR, "#detail .text-box.preview").text)
        self.open_section("check")
        self.element("check-button").click()
        link = self.wait.until(expected_conditions.element_to_be_clickable(
            (By.CSS_SELECTOR, "#check li a")))
        self.assertEqual(link.text, "Show entry 3")
        self.assertNotIn(self.server.store, self.element("check").text)  # no PATH:LINE
        link.click()
        self.wait_for_text("detail-title", "Entry 3")
        self.assertTrue(self.element("section-entries").is_displayed())

    def test_typed_text_is_kept_when_the_store_changes_elsewhere(self):
        self.open_page(2)
        self.open_section("header")
        header = self.element("header").get_attribute("value")
        self.element("header").send_keys("typed header")
        self.open_section("settings")
        self.element("setting-SigFile").send_keys(".bak")
        self.open_section("entries")
        self.element("new-entry").send_keys("typed entry")
        self.choose_entry(1)
        self.click("Edit entry 1")
        self.element("edit-1").send_keys(" typed")
        self.assertEqual(self.server.edit("set", "Rev", "0").returncode, 0)
        self.wait_for_status("changed by another program")
        self.assertEqual(self.element("edit-1").get_attribute("value"), "Old pond\nfrog jumps in typed")
        self.assertEqual(self.element("new-entry").get_attribute("value"), "typed entry")
        self.assertEqual(self.element("setting-SigFile").get_attribute("value"), "sig.txt.bak")
        self.assertEqual(self.element("header").get_attribute("value"), header + "typed header")

        # The entry itself was not changed elsewhere: it is saved.
        self.click("Save entry 1")
        self.wait_for_store(lambda s: "frog jumps in typed\n" in s)
        # The entry changed in a terminal while edited here: refused, the text kept.
        self.choose_entry(2)
        self.click("Edit entry 2")
        self.element("edit-2").send_keys(" mine")
        self.assertEqual(self.server.edit("replace", "2", input="theirs\n").returncode, 0)
        self.wait_for_status("changed by another program")
        self.click("Save entry 2")
        self.wait_for_text("detail-feedback", "changed by another program")
        self.assertIn("\ntheirs\n", self.store())
        self.assertEqual(self.element("edit-2").get_attribute("value"), "second mine")
        # The header was left alone elsewhere: saved although the store has changed.
        self.open_section("header")
        self.element("header-button").click()
        self.wait_for_store(lambda s: "[Header]\n%styped header\n;\n" % header in s)
        self.assertEqual(self.policy_refusals(), [])

    def test_a_server_that_ended_is_said_at_once(self):
        self.open_page(2)
        self.assertFalse(self.element("stopped").is_displayed())
        self.server.stop()
        self.wait.until(expected_conditions.visibility_of_element_located((By.ID, "stopped")))
        self.assertEqual(self.element("stopped").text, "Plumo Editor has stopped; start it again.")

    def test_at_phone_width_nothing_scrolls_sideways(self):
        self.assertEqual(self.server.edit("add", input="\tindented\twith\ttabs\tand a long line " +
                                          "word " * 20 + "\n").returncode, 0)
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                     {"width": 375, "height": 800, "deviceScaleFactor": 1, "mobile": True})
        self.open_page(3)
        self.choose_entry(3)
        width = "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]"
        for name in SECTIONS:
            self.open_section(name)
            scroll, client = self.browser.execute_script(width)
            self.assertLessEqual(scroll, client, name)
            self.assertEqual(client, 375)
        # One stored line is one line on screen: the long one scrolls inside its box.
        self.open_section("entries")
        self.click("Edit entry 3")
        self.assertEqual(self.element("edit-3").get_attribute("wrap"), "off")
        self.assertLessEqual(*self.browser.execute_script(width))

    def axe_source(self):
        """axe-core's script: where it is missing the test is skipped, or fails where required."""
        if not os.path.exists(AXE_CORE):
            if os.environ.get("PLUMO_REQUIRE_BROWSER"):
                self.fail("no axe-core at " + AXE_CORE)
            self.skipTest("no axe-core at " + AXE_CORE)
        with open(AXE_CORE) as axe:
            return axe.read()

    def assert_nothing_serious_by_axe(self, where):
        """axe-core, injected already, finds nothing serious or critical, light and dark."""
        for scheme in ["light", "dark"]:
            self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            found = self.page_script(
                "axe.run(document, {resultTypes: ['violations']}).then("
                "(r) => done(r.violations.filter((v) => ['serious', 'critical'].includes(v.impact))"
                ".map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))));")
            self.assertEqual(found, [], "%s, %s" % (where, scheme))

    def test_axe_finds_nothing_serious_in_any_section(self):
        source = self.axe_source()
        self.assertEqual(self.server.edit("tag", "1", "haiku").returncode, 0)
        self.open_page(2)
        self.choose_entry(1)
        # Injected by the driver, not by the page, whose policy allows no such script.
        self.browser.execute_script(source)
        for name in SECTIONS:
            self.open_section(name)
            self.assert_nothing_serious_by_axe(name)

    def test_the_watcher_is_started_and_stopped_from_the_page(self):
        self.open_page(2)
        self.open_section("watcher")
        self.wait_for_text("watcher", "Not running")
        self.element("watcher-start").click()
        self.wait_for_text("watcher", "Running")
        self.addCleanup(self.server.edit, "--store", os.path.join(self.directory, "Plumo.ini"))
        # The command line finds the watcher the page started, and stops it.
        stopped = subprocess.run([os.path.join(os.path.dirname(PROGRAM), "plumo"), "--watch", "--stop"],
                                 cwd=self.directory, capture_output=True, text=True)
        self.assertEqual(stopped.returncode, 0, stopped.stderr)
        self.open_section("entries")
        self.open_section("watcher")
        self.wait_for_text("watcher", "Not running")
        self.element("watcher-start").click()
        self.wait_for_text("watcher", "Running")
        self.element("watcher-stop").click()
        self.wait_for_text("watcher", "Not running")
        self.assertEqual(self.policy_refusals(), [])

    def serve_with_mail_clients(self, first_start=False):
        """Serves the store anew for a home with a ~/.muttrc and a Thunderbird profile; on
        a first start, the home's own store, which does not exist yet."""
        home = tempfile.mkdtemp(prefix="plumo-home-")
        self.addCleanup(shutil.rmtree, home, True)
        muttrc = os.path.join(home, ".muttrc")
        with open(muttrc, "w") as rc:
            rc.write("set realname='Ada Lovelace'\n")
        profile = os.path.join(home, ".thunderbird", "abc.default")
        os.makedirs(profile)
        with open(os.path.join(home, ".thunderbird", "profiles.ini"), "w") as profiles:
            profiles.write("[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\nDefault=1\n")
        with open(os.path.join(profile, "prefs.js"), "w") as prefs:
            prefs.write('user_pref("mail.identity.id1.useremail", "ada@example.org");\n'
                        'user_pref("mail.identity.id1.attach_signature", true);\n'
                        'user_pref("mail.identity.id1.sig_file", "%s");\n'
                        % os.path.join(self.directory, "sig.txt"))
        self.server.stop()
        self.server = GuiServer(PROGRAM, home if first_start else self.directory,
                                env=dict(os.environ, HOME=home))
        self.addCleanup(self.server.stop)
        return muttrc

    def test_a_first_start_makes_a_store_that_works_and_finds_the_mail_clients(self):
        self.serve_with_mail_clients(first_start=True)
        home = os.path.dirname(os.path.dirname(self.server.store))  # HOME/.plumo/Plumo.ini
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.visibility_of_element_located((By.ID, "create-button")))
        self.element("create-button").click()
        self.wait_for_text("empty-list", "No entries yet")
        with open(self.server.store) as store:
            made = store.read()
        # A signature file beside the store, and nothing that prints on a terminal.
        self.assertIn("SigFile=%s\n" % os.path.join(home, ".plumo", "signature.txt"), made)
        self.assertIn("Sig2File=/dev/null\n", made)
        self.open_section("clients")
        self.wait_for_text("clients", "Thunderbird, ada@example.org")
        self.wait_for_text("clients", "mutt, " + os.path.join(home, ".muttrc"))
        self.assertIn("has no signature", self.element("clients").text)
        self.assertEqual(self.policy_refusals(), [])

    def serve_first_start(self):
        """Serves the store of an empty home anew, with a Thunderbird and a mutt of their own
        first on PATH."""
        home = tempfile.mkdtemp(prefix="plumo-home-")
        self.addCleanup(shutil.rmtree, home, True)
        programs = os.path.join(home, "bin")
        os.mkdir(programs)
        for name in ["thunderbird", "mutt"]:
            with open(os.path.join(programs, name), "w") as program:
                program.write("#!/bin/sh\nexit 0\n")
            os.chmod(os.path.join(programs, name), 0o755)
        self.server.stop()
        path = programs + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        self.server = GuiServer(PROGRAM, home, env=dict(os.environ, HOME=home, PATH=path))
        self.addCleanup(self.server.stop)
        self.browser.get(self.server.address)
        self.wait.until(expected_conditions.visibility_of_element_located((By.ID, "create-button")))
        self.wait.until(expected_conditions.presence_of_element_located((By.ID, "client-choice-0")))
        return programs

    def shown(self, element_id):
        """Whether the element is drawn: Selenium takes a closed <details>' part for shown."""
        return self.browser.execute_script(
            "return document.getElementById(arguments[0]).checkVisibility()", element_id)

    def choice_labels(self):
        return [label.text for label in self.browser.find_elements(By.CSS_SELECTOR, "#client-choice label")]

    def choose_client(self, label):
        for option in self.browser.find_elements(By.CSS_SELECTOR, "#client-choice .choice-option"):
            if option.find_element(By.TAG_NAME, "label").text == label:
                return option.find_element(By.TAG_NAME, "input").click()
        self.fail("no choice %r among %r" % (label, self.choice_labels()))

    def test_a_first_start_starts_the_mail_client_chosen_on_path(self):
        programs = self.serve_first_start()
        thunderbird = os.path.join(programs, "thunderbird")
        labels = self.choice_labels()
        self.assertEqual(labels[0], "Thunderbird")
        self.assertEqual(labels[-1], "None (I start my mail client myself)")
        # mutt runs in a terminal: no program plumo starts, but pointed to its card.
        self.assertNotIn("mutt", labels)
        self.assertIn("mutt", self.element("client-choice").text)
        self.assertIn("Mail clients", self.element("client-choice").text)
        # The Advanced boxes are closed, and hold what the choice sets.
        self.assertFalse(self.shown("init-MailClient"))
        self.choose_client("None (I start my mail client myself)")
        self.choose_client("Thunderbird")
        self.browser.find_element(By.CSS_SELECTOR, "#init-advanced summary").send_keys("\n")
        self.assertTrue(self.shown("init-MailClient"))
        self.assertEqual(self.element("init-MailClient").get_attribute("value"), thunderbird)
        self.element("create-button").click()
        self.wait_for_text("empty-list", "No entries yet")
        with open(self.server.store) as store:
            self.assertIn("[Files]\nMailClient=%s\n" % thunderbird, store.read())
        self.assertTrue(self.element("next-step").get_attribute("hidden"))
        checked = self.server.edit("check")
        self.assertNotIn("MailClient", checked.stdout)
        self.assertEqual(self.policy_refusals(), [])

    def test_a_first_start_without_a_mail_client_leads_to_the_watcher(self):
        self.serve_first_start()
        self.choose_client("None (I start my mail client myself)")
        self.element("create-button").click()
        self.wait.until(expected_conditions.visibility_of_element_located((By.ID, "next-step")))
        with open(self.server.store) as store:
            self.assertIn("[Files]\nMailClient=\n", store.read())
        self.element("next-step-button").click()
        self.wait.until(expected_conditions.visibility_of_element_located((By.ID, "watcher-start")))
        self.assertTrue(self.element("watcher-login").is_displayed())
        self.assertFalse(self.element("next-step").is_displayed())
        # plumo writes the files and starts nothing.
        ran = subprocess.run([os.path.join(os.path.dirname(PROGRAM), "plumo"), "--store",
                              self.server.store], capture_output=True, text=True)
        self.assertEqual((ran.returncode, ran.stderr), (0, ""))
        self.assertEqual(self.policy_refusals(), [])

    def test_the_first_start_form_fits_a_phone_and_axe_finds_nothing_serious(self):
        self.serve_first_start()
        self.browser.find_element(By.CSS_SELECTOR, "#init-advanced summary").click()
        self.assertTrue(self.shown("init-SigFile"))
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                     {"width": 375, "height": 800, "deviceScaleFactor": 1, "mobile": True})
        scroll, client = self.browser.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        self.assertLessEqual(scroll, client)
        self.assertEqual(client, 375)
        self.browser.execute_script(self.axe_source())
        self.assert_nothing_serious_by_axe("the first start")

    def test_mail_clients_are_found_and_mutt_is_set_up_by_a_click(self):
        muttrc = self.serve_with_mail_clients()
        self.open_page(2)
        self.open_section("clients")
        self.wait_for_text("clients", "Thunderbird, ada@example.org")
        self.wait_for_text("clients", "mutt")
        # The line is shown before anything is written, and written only once confirmed.
        self.click_fresh('#clients [aria-label^="Set up mutt"]')
        self.click_fresh('#clients [aria-label^="Write the line into"]')
        self.wait_for_text("clients-feedback", "now reads Plumo's signature")
        with open(muttrc) as rc:
            written = rc.read()
        self.assertTrue(written.startswith("set realname='Ada Lovelace'\n"), written)
        self.assertIn('set signature="plumo --print --store \'%s\'|"'
                      % os.path.join(self.directory, "Plumo.ini"), written)
        with open(muttrc + ".before-plumo") as backup:
            self.assertEqual(backup.read(), "set realname='Ada Lovelace'\n")
        checked = self.server.edit("check")
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(self.policy_refusals(), [])

    def test_the_readmes_pictures(self):
        if not SCREENSHOTS:
            self.skipTest("no folder for the pictures given")
        for entry in ["Gone fishing;\nback at five.\n", "The best way out\nis always through.\n"]:
            self.assertEqual(self.server.edit("add", input=entry).returncode, 0)
        self.assertEqual(self.server.edit("tag", "1", "haiku").returncode, 0)
        self.assertEqual(self.server.edit("tag", "4", "work").returncode, 0)
        self.serve_with_mail_clients()
        self.browser.set_window_size(1280, 800)
        self.open_page(4)
        self.choose_entry(1)
        self.browser.save_screenshot(os.path.join(SCREENSHOTS, "plumo-editor.png"))
        self.open_section("clients")
        self.wait_for_text("clients", "Thunderbird, ada@example.org")
        self.browser.save_screenshot(os.path.join(SCREENSHOTS, "plumo-editor-mail-clients.png"))
        self.open_section("watcher")
        self.element("watcher-start").click()
        self.wait_for_text("watcher", "Running")
        self.browser.save_screenshot(os.path.join(SCREENSHOTS, "plumo-editor-watcher.png"))
        self.element("watcher-stop").click()
        self.wait_for_text("watcher", "Not running")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1:
        SCREENSHOTS = os.path.abspath(sys.argv.pop(1))
    if webdriver is None or not CHROMIUM or not CHROMEDRIVER:
        print("needs python3-selenium, chromium and chromium-driver")
        # Where the browser is meant to be (the gate), its absence is a failure.
        sys.exit(1 if os.environ.get("PLUMO_REQUIRE_BROWSER") else 77)
    unittest.main()
