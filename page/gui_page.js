"use strict";
const perPage = 50;
let token = sessionStorage.getItem("plumo-token");
let identity = null;
let first = 0;
let matches = 0;
let changing = false;  // the page's own change, whose new identity its reply brings
let lineLimit = null;  // the characters of a line plumo keeps, as the server says
let settingRows = null;  // the settings the page may change, as the server lists them
const $ = (id) => document.getElementById(id);

function say(text, kind) {
  const status = $("status");
  status.textContent = text;
  status.className = kind || "";
}

async function call(name, body, raw) {
  const headers = {"X-Plumo-Token": token || ""};
  if (raw) {
    headers["Content-Type"] = "application/octet-stream";
    headers["X-Plumo-Identity"] = identity || "";
  } else {
    headers["Content-Type"] = "application/json";
  }
  const response = await fetch("/api/" + name, {
    method: "POST", headers, body: raw ? raw : JSON.stringify(body || {}), cache: "no-store"});
  const type = response.headers.get("Content-Type") || "";
  // Anything but JSON is a file to save, kept as its bytes: read as text, bytes that are
  // not UTF-8 would become U+FFFD.
  const reply = type.startsWith("application/json") ? await response.json() : {blob: await response.blob()};
  reply.status = response.status;
  return reply;
}

async function startSession() {
  const code = location.hash.slice(1);
  if (code) {
    history.replaceState(null, "", location.pathname);
    const reply = await call("session", {code});
    if (reply.token) {
      token = reply.token;
      sessionStorage.setItem("plumo-token", token);
    } else if (!token) {
      say(reply.error, "error");
      return false;
    }
  }
  if (!token) {
    say("This page has no session. Open it with the address plumo-edit gui printed.", "error");
    return false;
  }
  return true;
}

// The stream is opened with a ticket good once, so that the token never is in an
// address; a stream that drops is opened again with a new one.
async function listenForChanges() {
  const reply = await call("ticket").catch(() => ({}));
  if (!reply.ticket) { setTimeout(listenForChanges, 5000); return; }
  const events = new EventSource("/api/events?ticket=" + encodeURIComponent(reply.ticket));
  events.onerror = () => { events.close(); setTimeout(listenForChanges, 2000); };
  events.addEventListener("store", (event) => {
    if (!changing && identity !== null && event.data !== identity) {
      say("The store was changed by another program; it is shown as it is now.", "note");
      loadStore(true);
    }
  });
}

// A change, made only to the store as shown; one made against a store changed since is
// refused by the server, and the page shows the store anew.
async function change(name, body, raw, saved) {
  changing = true;
  const reply = await call(name, raw ? null : Object.assign({identity}, body), raw)
      .finally(() => { changing = false; });
  if (reply.status === 200) {
    identity = reply.identity;
    say(reply.notes ? reply.notes : "Saved.", "note");
    if (saved) saved(reply);
    await loadStore(true);
    return true;
  }
  say(reply.error, "error");
  if (reply.stale) await loadStore(true);
  return false;
}

async function loadStore(quiet) {
  const reply = await call("store");
  if (reply.status !== 200) { say(reply.error, "error"); forgetStore(); return; }
  $("path").textContent = reply.path;
  $("watcher").textContent = reply.watcher_running
      ? "A watcher (plumo --watch) keeps this store's signature files fresh."
      : "No watcher (plumo --watch) runs for this store.";
  $("main").hidden = false;
  $("create").hidden = reply.exists;
  $("store").hidden = !reply.exists;
  identity = reply.identity;
  lineLimit = reply.line_limit;
  buildSettings(reply.setting_rows);
  if (!reply.exists) return;
  $("header").value = reply.header;
  for (const row of settingRows) setSetting(row, reply.settings[row.key]);
  await loadEntries();
  if (!quiet) say("");
}

// A store that cannot be read any more leaves nothing of what it was on screen.
function forgetStore() {
  $("store").hidden = true;
  $("entries").replaceChildren();
  $("counts").textContent = "";
  $("page-shown").textContent = "";
  $("header").value = "";
}

// A flag is a checkbox, stored as 1 or 0.
function setSetting(row, value) {
  const input = $("setting-" + row.key);
  if (row.kind === "flag") input.checked = value === "1"; else input.value = value;
}

function settingValue(prefix, row) {
  const input = $(prefix + row.key);
  return row.kind === "flag" ? (input.checked ? "1" : "0") : input.value;
}

// The rows of the settings, built once from the server's list: those init takes in
// the form that creates the store, and each with its own Save.
function buildSettings(rows) {
  if (settingRows) return;
  settingRows = rows;
  $("init-settings").replaceChildren(...rows.filter((row) => row.init).map((row) => settingRow("init-", row)));
  $("settings").replaceChildren(...rows.map((row) => {
    const item = settingRow("setting-", row);
    const save = document.createElement("button");
    save.type = "button";
    save.dataset.key = row.key;
    save.textContent = "Save";
    const warning = document.createElement("div");
    warning.id = "setting-" + row.key + "-warning";
    warning.className = "warning";
    warning.setAttribute("aria-live", "polite");
    save.addEventListener("click", async () => {
      warning.textContent = "";
      // What plumo would meet with the value saved is said beside it.
      await change("set", {key: row.key, value: settingValue("setting-", row)}, null,
                   (reply) => { warning.textContent = reply.notes || ""; });
    });
    item.append(" ", save, warning);
    return item;
  }));
}

function settingRow(prefix, row) {
  const item = document.createElement("div");
  const label = document.createElement("label");
  label.htmlFor = prefix + row.key;
  label.textContent = row.label;
  const input = document.createElement("input");
  input.type = row.kind === "flag" ? "checkbox" : "text";
  input.id = prefix + row.key;
  item.append(label, input);
  return item;
}

function lineElement(line) {
  const span = document.createElement("span");
  const characters = Array.from(line);
  span.textContent = characters.slice(0, lineLimit).join("");
  if (characters.length > lineLimit) {
    const cut = document.createElement("span");
    cut.className = "cut";
    cut.title = "plumo cuts the line here, at " + lineLimit + " characters";
    cut.textContent = characters.slice(lineLimit).join("");
    span.append(cut);
  }
  return span;
}

function entryElement(entry) {
  const item = document.createElement("li");
  item.dataset.number = entry.number;
  const number = document.createElement("span");
  number.className = "number";
  number.textContent = entry.number;
  item.append(number);
  if (entry.never_drawn) {
    const mark = document.createElement("span");
    mark.className = "never";
    mark.textContent = "never drawn: Sigs is lower";
    item.append(mark);
  }
  if (entry.cut) {
    const mark = document.createElement("span");
    mark.className = "never";
    mark.textContent = "a line is cut";
    item.append(" ", mark);
  }
  const text = document.createElement("div");
  text.className = "entry-text";
  const lines = entry.text.replace(/\n$/, "").split("\n");
  lines.forEach((line, i) => { if (i) text.append("\n"); text.append(lineElement(line)); });
  item.append(text);
  const edit = button("Edit", "Edit entry " + entry.number, () => editInPlace(item, entry));
  const remove = button("Remove", "Remove entry " + entry.number, async () => {
    if (confirm("Remove entry " + entry.number + "?")) await change("remove", {number: entry.number});
  });
  const preview = button("Preview", "Preview entry " + entry.number, () => {
    $("preview-number").value = entry.number;
    showPreview();
  });
  item.append(edit, remove, preview);
  return item;
}

function button(text, label, action) {
  const element = document.createElement("button");
  element.type = "button";
  element.textContent = text;
  element.setAttribute("aria-label", label);
  element.addEventListener("click", action);
  return element;
}

function editInPlace(item, entry) {
  const id = "edit-" + entry.number;
  item.replaceChildren();
  const label = document.createElement("label");
  label.htmlFor = id;
  label.textContent = "Entry " + entry.number;
  const area = document.createElement("textarea");
  area.id = id;
  area.value = entry.text.replace(/\n$/, "");
  const verdict = document.createElement("div");
  verdict.id = id + "-verdict";
  area.setAttribute("aria-describedby", verdict.id);
  judgeAsTyped(area, verdict, "entry");
  const save = button("Save", "Save entry " + entry.number, async () => {
    if (await judge(area.value, verdict, "entry")) await change("replace", {number: entry.number, text: area.value});
  });
  const cancel = button("Cancel", "Cancel the edit of entry " + entry.number, () => loadEntries());
  item.append(label, area, verdict, save, cancel);
  area.focus();
}

async function loadEntries() {
  const reply = await call("entries", {first, count: perPage, search: $("search").value});
  if (reply.status !== 200) { say(reply.error, "error"); forgetStore(); return; }
  matches = reply.matches;
  if (first >= matches && first > 0) { first = Math.max(0, matches - perPage); return loadEntries(); }
  $("counts").textContent = reply.entries + " entries; Sigs is " + reply.sigs + ".";
  $("entries").replaceChildren(...reply.listed.map(entryElement));
  const last = Math.min(first + perPage, matches);
  $("page-shown").textContent = matches ? (first + 1) + " to " + last + " of " + matches : "No entry matches.";
  $("previous").disabled = first === 0;
  $("next").disabled = last >= matches;
}

// Shows, before saving, why the text would be refused: the reasons add gives.
async function judge(text, verdict, kind) {
  const reply = await call("judge", {text, kind});
  verdict.replaceChildren();
  if (reply.refusal) {
    const line = document.createElement("div");
    line.className = "refusal";
    line.textContent = "Cannot be stored: " + reply.refusal;
    verdict.append(line);
  }
  for (const warning of reply.warnings || []) {
    const line = document.createElement("div");
    line.className = "warning";
    line.textContent = warning;
    verdict.append(line);
  }
  return !reply.refusal;
}

function judgeAsTyped(area, verdict, kind) {
  let timer = null;
  area.addEventListener("input", () => {
    clearTimeout(timer);
    // An empty field is no mistake until it is saved.
    timer = setTimeout(() => area.value ? judge(area.value, verdict, kind) : verdict.replaceChildren(), 300);
  });
}

async function showPreview() {
  const number = parseInt($("preview-number").value, 10);
  const reply = await call("preview", number > 0 ? {number} : {});
  if (reply.status !== 200) { say(reply.error, "error"); return; }
  $("preview").textContent = reply.text;
}

function wire() {
  let searchTimer = null;
  $("search").addEventListener("input", () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(() => { first = 0; loadEntries(); }, 300);
  });
  $("previous").addEventListener("click", () => { first = Math.max(0, first - perPage); loadEntries(); });
  $("next").addEventListener("click", () => { first += perPage; loadEntries(); });
  judgeAsTyped($("new-entry"), $("new-entry-verdict"), "entry");
  judgeAsTyped($("header"), $("header-verdict"), "header");
  $("add-button").addEventListener("click", async () => {
    const text = $("new-entry").value;
    if (!await judge(text, $("new-entry-verdict"), "entry")) return;
    if (await change("add", {text})) {
      $("new-entry").value = "";
      first = Math.max(0, Math.floor((matches - 1) / perPage) * perPage);
      await loadEntries();
    }
  });
  $("header-button").addEventListener("click", async () => {
    if (await judge($("header").value, $("header-verdict"), "header")) await change("header", {text: $("header").value});
  });
  $("import-button").addEventListener("click", async () => {
    const file = $("import-file").files[0];
    if (!file) { say("Choose a fortune file first.", "error"); return; }
    if (await change("import", null, await file.arrayBuffer())) $("import-file").value = "";
  });
  $("export-button").addEventListener("click", async () => {
    const reply = await call("export");
    if (reply.status !== 200) { say(reply.error, "error"); return; }
    const link = $("export-link");
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(reply.blob);
    link.click();
  });
  $("preview-button").addEventListener("click", showPreview);
  $("check-button").addEventListener("click", async () => {
    const reply = await call("check");
    if (reply.status !== 200) { say(reply.error, "error"); return; }
    $("check").textContent = reply.text || "No problem found.";
  });
  $("create-button").addEventListener("click", async () => {
    const body = {};
    for (const row of settingRows.filter((row) => row.init)) body[row.init] = settingValue("init-", row);
    const reply = await call("init", body);
    if (reply.status !== 200) { say(reply.error, "error"); return; }
    say(reply.notes || "The store was created.", "note");
    await loadStore(true);
  });
}

(async () => {
  wire();
  if (!await startSession()) return;
  listenForChanges();
  await loadStore();
})();
