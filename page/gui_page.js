"use strict";
// Small pages keep each answer quick whatever the store's size: the server reads only
// the window asked for.
const perPage = 20;
let token = sessionStorage.getItem("plumo-token");
let identity = null;
let storePath = "";
let first = 0;
let matches = 0;
let changing = false;  // the page's own change, whose new identity its reply brings
let lineLimit = null;  // the characters of a line plumo keeps, as the server says
let settingRows = null;  // the settings the page may change, as the server lists them
let chosen = null;  // the entry shown beside the list: {entry, editing, base}
let section = "entries";
let stopped = false;
const knownTags = new Set();
// What each field held when it was last shown from the store, and the store's identity
// then: a field that differs holds the user's typing, which a change elsewhere leaves
// alone, and its save is made against the store the typing started from.
const bases = {};
const baseOf = (name) => bases[name] || (bases[name] = {value: null, identity: null});
const wideLayout = window.matchMedia("(min-width: 900px)");
const $ = (id) => document.getElementById(id);

const settingHelp = {
  MailClient: "The mail program Plumo starts once the signature is written; empty when you start it yourself.",
  SigFile: "The file your mail program reads its signature from. Plumo writes it anew each time.",
  Sig2File: "A second file written the same way, for a second program; empty for none.",
  Rev: "Put the entry above the header instead of under it.",
};

function say(text, kind) {
  $("status").textContent = text || "";
  $("status").className = "status " + (kind || "");
}

function tell(element, text, kind) {
  element.textContent = text || "";
  element.className = "feedback " + (kind || "");
}

// Feedback belongs to the action it answers: the next action starts without it.
function beginAction() {
  for (const element of document.querySelectorAll(".feedback")) tell(element, "");
  say("");
}

function showStopped(on) {
  stopped = on;
  $("stopped").hidden = !on;
}

async function call(name, body, raw) {
  const headers = {"X-Plumo-Token": token || ""};
  if (raw) {
    headers["Content-Type"] = "application/octet-stream";
    headers["X-Plumo-Identity"] = identity || "";
  } else {
    headers["Content-Type"] = "application/json";
  }
  let response;
  try {
    response = await fetch("/api/" + name, {
      method: "POST", headers, body: raw ? raw : JSON.stringify(body || {}), cache: "no-store"});
  } catch (error) {
    showStopped(true);
    return {status: 0, error: "Plumo Editor has stopped; start it again."};
  }
  const type = response.headers.get("Content-Type") || "";
  // Anything but JSON is a file to save, kept as its bytes: read as text, bytes that
  // are not UTF-8 would become U+FFFD.
  const reply = type.startsWith("application/json") ? await response.json() : {blob: await response.blob()};
  reply.status = response.status;
  if (response.status === 404 && !reply.error) reply.error = "Not available in this Plumo Editor.";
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
    say("This page has no session. Open it with the address Plumo Editor printed.", "error");
    return false;
  }
  return true;
}

// The stream is opened with a ticket good once, so that the token never is in an
// address; a stream that drops is opened again with a new one. A server that does not
// answer the ticket has ended, and the page says so at once.
async function listenForChanges() {
  const reply = await call("ticket");
  if (!reply.ticket) { setTimeout(listenForChanges, 2000); return; }
  const events = new EventSource("/api/events?ticket=" + encodeURIComponent(reply.ticket));
  events.onopen = () => showStopped(false);
  events.onerror = () => { events.close(); listenForChanges(); };
  events.addEventListener("store", (event) => {
    if (!changing && identity !== null && event.data !== identity) {
      say("The store was changed by another program; it is shown as it is now.", "note");
      clearResults();
      loadStore();
    }
  });
}

// A message of a command, in the page's words.
function pageWords(text) {
  if (!text) return "";
  return text.trim().split("\n").map((line) => {
    line = line.replace(/^plumo-edit: /, "");
    const imported = line.match(/^imported (\d+) entr(?:y|ies), skipped (\d+)\.?$/);
    if (imported) {
      const count = imported[1] + (imported[1] === "1" ? " entry" : " entries") + " imported";
      return count + (imported[2] !== "0" ? "; " + imported[2] + " skipped." : ".");
    }
    return line.charAt(0).toUpperCase() + line.slice(1);
  }).join(" ");
}

// A change, made only to the store as shown. When another program changed the store
// since, the server refuses it; `stillSame` then says whether what this change
// replaces is as the user saw it (it refreshes `identity`), and the change is made
// again; otherwise it is refused, and the user's text stays where it is.
async function change(name, body, options) {
  const feedback = options.feedback;
  for (let attempt = 0; ; ++attempt) {
    changing = true;
    const against = attempt === 0 && options.base ? options.base.identity : identity;
    const reply = await call(name, options.raw ? null : Object.assign({identity: against}, body), options.raw)
        .finally(() => { changing = false; });
    if (reply.status === 200) {
      identity = reply.identity;
      if (options.base) Object.assign(options.base, {value: options.sent, identity});
      const words = pageWords(reply.notes);
      if (options.saved) options.saved(reply, words);
      else tell(feedback, words || "Saved.", "note");
      clearResults();
      await loadStore();
      return true;
    }
    if (reply.stale && attempt === 0 && options.stillSame && await options.stillSame()) continue;
    if (reply.stale) {
      tell(feedback, (options.what || "This") + " was changed by another program since it was shown. " +
           (options.typed === false ? "It is shown as it is now." : "Your text is kept here; save again to replace the other change."), "error");
      // Saving again replaces the other program's change: it has been seen now.
      if (options.base) options.base.identity = identity;
    } else {
      tell(feedback, pageWords(reply.error) || "Not saved.", "error");
    }
    return false;
  }
}

// Preview and check show the store as it was: after any change they are cleared.
function clearResults() {
  $("preview").hidden = true;
  $("preview").textContent = "";
  $("preview-rule").textContent = "";
  $("check").replaceChildren();
  const detailPreview = document.querySelector("#detail .text-box.preview");
  if (detailPreview) detailPreview.remove();
}

async function loadStore() {
  const reply = await call("store");
  if (reply.status !== 200) { say(reply.error, "error"); forgetStore(); return; }
  storePath = reply.path;
  $("path").textContent = reply.path;
  $("store-name").textContent = reply.path.split(/[\\/]/).pop();
  $("main").hidden = false;
  $("create").hidden = reply.exists;
  $("sections").hidden = !reply.exists;
  identity = reply.identity;
  lineLimit = reply.line_limit;
  buildSettings(reply.setting_rows);
  if (!reply.exists) { showSection(null); await buildFirstStart(reply.defaults); return; }
  showSection(section);
  keepOrShow($("header"), baseOf("header"), stripEnd(reply.header));
  fitRows($("header"));
  for (const row of settingRows) showSetting(row, reply.settings[row.key]);
  $("watcher").dataset.running = reply.watcher_running ? "1" : "0";
  await Promise.all([loadEntries(), loadRules(), loadWatcher()]);
}

// A new store's choice of mail client: each on PATH that plumo may start, or none. Those
// that run in a terminal are set up from their card instead, so they go under none.
async function buildFirstStart(defaults) {
  if ($("client-choice").childElementCount) return;
  for (const [key, value] of [["SigFile", defaults.sig_file], ["Sig2File", defaults.sig2_file]]) {
    const input = $("init-" + key);
    if (input && !input.value) input.value = value;
  }
  const reply = await call("installed-clients");
  const clients = reply.status === 200 ? reply.clients : [];
  const terminal = clients.filter((client) => client.terminal).map((client) => client.name);
  const choices = clients.filter((client) => !client.terminal)
      .map((client) => ({label: client.name, value: client.path, help: client.path}));
  choices.push({
    label: "None (I start my mail client myself)", value: "",
    help: terminal.length ? "For " + terminal.join(", ") + ": choose this, then set each up from its card under Mail clients."
                          : "Plumo writes the signature files only; the watcher keeps them fresh.",
  });
  $("client-choice").replaceChildren(...choices.map(clientChoice));
  const first = $("client-choice").querySelector("input");
  first.checked = true;
  $("init-MailClient").value = first.value;
}

function clientChoice(choice, index) {
  const option = element("div", "choice-option");
  const input = document.createElement("input");
  input.type = "radio";
  input.name = "mail-client";
  input.id = "client-choice-" + index;
  input.value = choice.value;
  input.addEventListener("change", () => { $("init-MailClient").value = choice.value; });
  const label = document.createElement("label");
  label.htmlFor = input.id;
  label.textContent = choice.label;
  const help = element("p", "help", choice.help);
  help.id = input.id + "-help";
  input.setAttribute("aria-describedby", help.id);
  option.append(input, label, help);
  return option;
}

// A store that cannot be read any more leaves nothing of what it was on screen.
function forgetStore() {
  $("entries").replaceChildren();
  $("counts").textContent = "";
  $("page-shown").textContent = "";
  $("empty-list").hidden = true;
  closeDetail();
  if (baseOf("header").value === $("header").value) $("header").value = "";
}

function stripEnd(text) { return (text || "").replace(/\n$/, ""); }

// Puts the store's `value` in a field, unless the field holds the user's typing.
function keepOrShow(field, base, value) {
  if (base.value !== null && field.value !== base.value) return;
  field.value = value;
  Object.assign(base, {value, identity});
}

function fitRows(area) {
  area.rows = Math.min(12, Math.max(1, area.value.split("\n").length));
}

function showSection(name) {
  for (const panel of document.querySelectorAll("section[data-name]")) {
    panel.hidden = name === null || panel.dataset.name !== name;
  }
  for (const tab of document.querySelectorAll("#sections button")) {
    if (tab.dataset.section === name) tab.setAttribute("aria-current", "true");
    else tab.removeAttribute("aria-current");
  }
}

async function openSection(name) {
  beginAction();
  $("next-step").hidden = true;
  section = name;
  showSection(name);
  if (name === "clients") await loadClients();
  if (name === "watcher") await loadWatcher();
}

// The rows of the settings, built once from the server's list: those init takes in
// the form that creates the store, and each with its own Save and its own answer.
function buildSettings(rows) {
  if (settingRows) return;
  settingRows = rows;
  const init = [];
  for (const row of rows.filter((row) => row.init)) init.push(...settingRow("init-", row));
  $("init-settings").replaceChildren(...init);
  const items = [];
  for (const row of rows) {
    const [label, field] = settingRow("setting-", row);
    const save = button("Save", "Save " + row.label, null);
    save.dataset.key = row.key;
    const feedback = document.createElement("span");
    feedback.className = "feedback";
    feedback.id = "setting-" + row.key + "-feedback";
    feedback.setAttribute("role", "status");
    save.addEventListener("click", async () => {
      beginAction();
      const value = settingValue("setting-", row);
      const base = baseOf("setting-" + row.key);
      await change("set", {key: row.key, value}, {
        feedback, what: row.label, base, sent: value,
        // What plumo would meet with the value saved is said beside it.
        saved: (reply, words) => tell(feedback, words || "Saved.", words && !words.startsWith("note:") ? "warning" : "note"),
        stillSame: async () => {
          const now = await call("store");
          identity = now.identity;
          return now.status === 200 && now.settings[row.key] === base.value;
        },
      });
    });
    field.querySelector(".setting").append(save, feedback);
    items.push(label, field);
  }
  $("settings").replaceChildren(...items);
}

function settingRow(prefix, row) {
  const label = document.createElement("label");
  label.htmlFor = prefix + row.key;
  label.textContent = row.label;
  const field = document.createElement("div");
  const line = document.createElement("div");
  line.className = "setting";
  const input = document.createElement("input");
  input.type = row.kind === "flag" ? "checkbox" : "text";
  input.id = prefix + row.key;
  input.autocomplete = "off";
  line.append(input);
  field.append(line);
  if (settingHelp[row.key]) {
    const help = document.createElement("p");
    help.className = "help";
    help.id = prefix + row.key + "-help";
    help.textContent = settingHelp[row.key];
    input.setAttribute("aria-describedby", help.id);
    field.append(help);
  }
  return [label, field];
}

function showSetting(row, value) {
  const input = $("setting-" + row.key);
  const base = baseOf("setting-" + row.key);
  if (base.value !== null && settingValue("setting-", row) !== base.value) return;
  if (row.kind === "flag") input.checked = value === "1"; else input.value = value;
  Object.assign(base, {value, identity});
}

function settingValue(prefix, row) {
  const input = $(prefix + row.key);
  return row.kind === "flag" ? (input.checked ? "1" : "0") : input.value;
}

function button(text, label, action) {
  const element = document.createElement("button");
  element.type = "button";
  element.textContent = text;
  if (label) element.setAttribute("aria-label", label);
  if (action) element.addEventListener("click", action);
  return element;
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// A stored line as plumo writes it: what it cuts is shown struck through.
function lineElement(line) {
  const span = document.createElement("span");
  const characters = Array.from(line);
  span.textContent = characters.slice(0, lineLimit).join("");
  if (characters.length > lineLimit) {
    const cut = element("span", "cut", characters.slice(lineLimit).join(""));
    cut.title = "Plumo leaves out the rest of the line, past " + lineLimit + " characters";
    span.append(cut);
  }
  return span;
}

function linesOf(entry) { return entry.text.replace(/\n$/, "").split("\n"); }

function tagsElement(tags) {
  const list = element("span", "tags");
  for (const tag of tags) list.append(element("span", "tag", "#" + tag));
  return list;
}

function entryItem(entry) {
  const item = document.createElement("li");
  item.dataset.number = entry.number;
  const pick = element("button", "pick");
  pick.type = "button";
  pick.setAttribute("aria-expanded", "false");
  pick.setAttribute("aria-controls", "detail");
  const firstLine = element("span", "first-line");
  firstLine.append(lineElement(linesOf(entry)[0]));
  pick.append(element("span", "number", entry.number), firstLine);
  if (entry.tags.length) pick.append(tagsElement(entry.tags));
  if (entry.never_drawn) pick.append(element("span", "mark", "never drawn"));
  if (entry.cut) pick.append(element("span", "mark", "line cut"));
  pick.addEventListener("click", () => {
    beginAction();
    if (chosen && chosen.entry.number === entry.number && !chosen.editing) { closeDetail(); return; }
    choose(entry);
  });
  item.append(pick);
  return item;
}

async function loadEntries() {
  const reply = await call("entries", {first, count: perPage, search: $("search").value.trim(),
                                       tag: $("tag-filter").value.trim().replace(/^#/, "")});
  if (reply.status !== 200) { say(pageWords(reply.error), "error"); forgetStore(); return; }
  matches = reply.matches;
  if (first >= matches && first > 0) { first = Math.max(0, Math.floor((matches - 1) / perPage) * perPage); return loadEntries(); }
  const filtered = $("search").value.trim() || $("tag-filter").value.trim();
  const total = reply.entries === 1 ? "1 entry" : reply.entries + " entries";
  $("counts").textContent = filtered ? matches + " of " + total : total;
  for (const entry of reply.listed) for (const tag of entry.tags) knownTags.add(tag);
  $("known-tags").replaceChildren(...Array.from(knownTags).sort().map((tag) => {
    const option = document.createElement("option");
    option.value = tag;
    return option;
  }));
  $("entries").replaceChildren(...reply.listed.map(entryItem));
  const empty = $("empty-list");
  empty.hidden = matches > 0;
  empty.textContent = reply.entries === 0
      ? "No entries yet: add the first below, or import a fortune file."
      : "No entry matches.";
  const last = Math.min(first + perPage, matches);
  $("page-shown").textContent = matches > perPage ? (first + 1) + "–" + last + " of " + matches : "";
  $("previous").hidden = $("next").hidden = matches <= perPage;
  $("previous").disabled = first === 0;
  $("next").disabled = last >= matches;
  // The entry shown beside stays, as the store has it now, unless it is being edited.
  if (chosen && !chosen.editing) {
    const now = reply.listed.find((entry) => entry.number === chosen.entry.number);
    if (now) choose(now, true); else closeDetail();
  } else if (chosen) {
    placeDetail();
  }
}

async function entryNow(number) {
  const reply = await call("entries", {first: number - 1, count: 1});
  if (reply.status !== 200) return null;
  identity = reply.identity;
  const entry = reply.listed[0];
  return entry && entry.number === number ? entry : null;
}

function closeDetail() {
  chosen = null;
  $("detail").hidden = true;
  $("detail").replaceChildren();
  document.querySelector(".entries-layout").classList.remove("chosen");
  document.querySelector(".entries-layout").append($("detail"));
  for (const row of document.querySelectorAll("#entries li.detail-row")) row.remove();
  for (const pick of document.querySelectorAll("#entries .pick")) pick.setAttribute("aria-expanded", "false");
}

// Beside the list where the page is wide, under the entry chosen where it is narrow.
function placeDetail() {
  const detail = $("detail");
  for (const row of document.querySelectorAll("#entries li.detail-row")) if (!row.contains(detail)) row.remove();
  const layout = document.querySelector(".entries-layout");
  const item = chosen && document.querySelector('#entries li[data-number="' + chosen.entry.number + '"]');
  for (const pick of document.querySelectorAll("#entries .pick")) {
    pick.setAttribute("aria-expanded", item && item.contains(pick) ? "true" : "false");
  }
  if (wideLayout.matches || !item) {
    layout.append(detail);
    layout.classList.add("chosen");
  } else {
    layout.classList.remove("chosen");
    let row = detail.parentElement.classList.contains("detail-row") ? detail.parentElement : null;
    if (!row) { row = element("li", "detail-row"); row.append(detail); }
    item.after(row);
  }
}

function choose(entry, quiet) {
  chosen = {entry, editing: false, base: {value: entry.text, identity}};
  const detail = $("detail");
  const number = entry.number;
  const title = element("h3", "", "Entry " + number);
  title.id = "detail-title";
  const text = element("pre", "text-box");
  text.tabIndex = 0;
  text.setAttribute("aria-label", "Text of entry " + number);
  linesOf(entry).forEach((line, i) => { if (i) text.append("\n"); text.append(lineElement(line)); });
  const feedback = element("span", "feedback");
  feedback.id = "detail-feedback";
  feedback.setAttribute("role", "status");
  const actions = element("div", "actions");
  actions.append(
      button("Edit", "Edit entry " + number, () => { beginAction(); editEntry(); }),
      button("Preview", "Preview entry " + number, () => previewEntry(number)),
      button("Remove", "Remove entry " + number, () => removeEntry(entry)),
      feedback);
  detail.replaceChildren(title, tagEditor(entry), text, actions);
  detail.hidden = false;
  placeDetail();
  if (!quiet) detail.focus();
}

function tagEditor(entry) {
  const editor = element("div", "tag-editor");
  const number = entry.number;
  editor.append(element("span", "quiet", entry.tags.length ? "Tags:" : "No tags."));
  for (const tag of entry.tags) {
    const chip = element("span", "tag", "#" + tag);
    chip.append(button("×", "Remove the tag " + tag + " from entry " + number,
                       () => editTags("untag", entry, [tag])));
    editor.append(chip);
  }
  const input = document.createElement("input");
  input.type = "text";
  input.id = "tag-input";
  input.autocomplete = "off";
  input.setAttribute("list", "known-tags");
  const label = element("label", "visually-hidden", "New tag for entry " + number);
  label.htmlFor = input.id;
  const add = button("Add tag", "Add tag to entry " + number, () => {
    const names = input.value.split(/[\s,]+/).filter(Boolean);
    if (names.length) editTags("tag", entry, names);
  });
  input.addEventListener("keydown", (event) => { if (event.key === "Enter") add.click(); });
  editor.append(label, input, add);
  return editor;
}

async function editTags(name, entry, tags) {
  beginAction();
  await change(name, {number: entry.number, tags}, {
    feedback: $("detail-feedback"), what: "Entry " + entry.number, base: chosen.base, sent: chosen.base.value, typed: false,
    saved: () => {},
    stillSame: async () => { const now = await entryNow(entry.number); return now && now.text === entry.text; },
  });
}

function editEntry() {
  const entry = chosen.entry;
  const number = entry.number;
  chosen.editing = true;
  const id = "edit-" + number;
  const area = document.createElement("textarea");
  area.id = id;
  area.wrap = "off";
  area.value = stripEnd(entry.text);
  area.rows = Math.min(16, linesOf(entry).length + 1);
  const label = element("label", "visually-hidden", "Text of entry " + number);
  label.htmlFor = id;
  const verdict = element("div");
  verdict.id = id + "-verdict";
  verdict.setAttribute("aria-live", "polite");
  area.setAttribute("aria-describedby", verdict.id);
  judgeAsTyped(area, verdict, "entry");
  const feedback = $("detail-feedback");
  const save = button("Save", "Save entry " + number, async () => {
    beginAction();
    if (!await judge(area.value, verdict, "entry")) return;
    const saved = await change("replace", {number, text: area.value}, {
      feedback, what: "Entry " + number,
      saved: () => { chosen.editing = false; },
      base: chosen.base, sent: chosen.base.value,
      stillSame: async () => { const now = await entryNow(number); return now && now.text === chosen.base.value; },
    });
    if (saved) tell($("detail-feedback"), "Saved.", "note");
  });
  const cancel = button("Cancel", "Cancel the edit of entry " + number, () => {
    beginAction();
    chosen.editing = false;
    loadEntries();
  });
  const box = $("detail").querySelector(".text-box");
  box.replaceWith(label, area, verdict);
  const actions = $("detail").querySelector(".actions");
  actions.replaceChildren(save, cancel, feedback);
  area.focus();
}

async function previewEntry(number) {
  beginAction();
  const reply = await call("preview", {number});
  const feedback = $("detail-feedback");
  if (reply.status !== 200) { tell(feedback, pageWords(reply.error), "error"); return; }
  let box = $("detail").querySelector(".text-box.preview");
  if (!box) {
    box = element("pre", "text-box preview");
    box.tabIndex = 0;
    box.setAttribute("aria-label", "Signature with entry " + number);
    $("detail").append(element("h4", "quiet preview-title", "The signature it makes:"), box);
  }
  box.textContent = reply.text;
  box.scrollIntoView({block: "nearest"});
}

async function removeEntry(entry) {
  beginAction();
  const text = stripEnd(entry.text);
  if (!confirm("Remove entry " + entry.number + "?\n\n" + text)) return;
  await change("remove", {number: entry.number}, {
    feedback: $("detail-feedback"), what: "Entry " + entry.number, base: chosen.base, sent: chosen.base.value, typed: false,
    saved: () => { closeDetail(); tell($("add-feedback"), "Entry " + entry.number + " removed.", "note"); },
    stillSame: async () => { const now = await entryNow(entry.number); return now && now.text === entry.text; },
  });
}

// Shows, before saving, why the text would be refused: the reasons add gives.
async function judge(text, verdict, kind) {
  const reply = await call("judge", {text, kind});
  verdict.replaceChildren();
  if (reply.status !== 200) return false;
  if (reply.refusal) verdict.append(element("div", "refusal", "Cannot be stored: " + reply.refusal));
  for (const warning of reply.warnings || []) verdict.append(element("div", "warning", warning));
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

async function loadRules() {
  const reply = await call("rules");
  if (reply.status !== 200) return;
  keepOrShow($("rules"), baseOf("rules"), stripEnd(reply.text));
}

async function previewMessage() {
  beginAction();
  const to = $("preview-to").value.split(",").map((address) => address.trim()).filter(Boolean);
  const reply = await call("preview", {to, from: $("preview-from").value.trim(), kind: $("preview-kind").value});
  if (reply.status !== 200) { tell($("preview-feedback"), pageWords(reply.error), "error"); return; }
  // Preview's own words in a terminal, "rule 2 (line 14): RULE", else "no rule". The line
  // is the store's, which the rules' box does not count, so that is said.
  const notes = (reply.notes || "").split("\n").filter(Boolean);
  const rule = (notes[0] || "").match(/^rule (\d+) \(line (\d+)\): (.*)$/);
  // What else preview says: a tag no entry has, or a rule's "none".
  const more = notes.slice(1).map((note) => pageWords(note).replace(/[^.]$/, "$&."));
  $("preview-rule").textContent = [rule
      ? "Chosen by rule " + rule[1] + " (line " + rule[2] + " of the store): " + rule[3] + "."
      : "No rule names this message: the entry is drawn from all of them.", ...more].join(" ");
  $("preview").hidden = false;
  $("preview").textContent = reply.text || "(no signature for this message)";
}

// Check's findings as a list, each finding in an entry linked to it.
async function runCheck() {
  beginAction();
  const reply = await call("check");
  const list = $("check");
  list.replaceChildren();
  if (reply.status !== 200) { tell($("check-feedback"), pageWords(reply.error), "error"); return; }
  const findings = [];
  const prefix = storePath + ":";
  for (const line of reply.text.split("\n")) {
    if (line.startsWith(prefix)) {
      const found = line.slice(prefix.length).match(/^(?:(\d+):)? ?(error|warning|note): (.*)$/);
      if (found) findings.push({line: found[1], kind: found[2], what: found[3], todo: ""});
    } else if (line.startsWith("    ") && findings.length) {
      findings[findings.length - 1].todo = line.trim();
    }
  }
  // Notes say how the store works, and are no problem.
  const problems = findings.filter((finding) => finding.kind !== "note").length;
  if (!problems) list.append(element("li", "fine", "No problem found: Plumo can write your signatures."));
  else tell($("check-feedback"), problems === 1 ? "1 finding." : problems + " findings.",
            findings.some((finding) => finding.kind === "error") ? "error" : "");
  const titles = {error: "Problem: ", warning: "Warning: ", note: "Note: "};
  for (const finding of findings) {
    const item = element("li", finding.kind);
    item.append(element("strong", "", titles[finding.kind]), finding.what);
    const entry = finding.line && reply.entry_of_line[finding.line];
    if (entry) {
      item.append(" ");
      const link = document.createElement("a");
      link.href = "#entry-" + entry;
      link.textContent = "Show entry " + entry;
      link.addEventListener("click", (event) => { event.preventDefault(); showEntry(entry); });
      item.append(link);
    }
    if (finding.todo) item.append(element("div", "help", finding.todo));
    list.append(item);
  }
}

async function showEntry(number) {
  $("search").value = "";
  $("tag-filter").value = "";
  first = Math.floor((number - 1) / perPage) * perPage;
  chosen = null;
  await openSection("entries");
  await loadEntries();
  const item = document.querySelector('#entries li[data-number="' + number + '"] .pick');
  if (item) item.click();
}

async function loadWatcher() {
  const reply = await call("watcher");
  const state = $("watcher");
  const available = reply.status === 200;
  const running = available ? reply.running : state.dataset.running === "1";
  state.textContent = running
      ? "Running: your signature files are kept fresh."
      : "Not running: your signature changes only when Plumo is started.";
  $("watcher-start").disabled = !available || running;
  $("watcher-stop").disabled = !available || !running;
  $("watcher-login").disabled = !available;
  if (!available) {
    $("watcher-login-help").textContent = "";
    $("watcher-last-when").textContent = "Starting and stopping the watcher is not available in this Plumo Editor.";
    $("watcher-last").hidden = true;
    return;
  }
  const kinds = {systemd: "your systemd user service", autostart: "an autostart entry", startup: "a Startup shortcut"};
  const possible = reply.login_possible || [];
  $("watcher-login").checked = !!reply.login;
  $("watcher-login").disabled = !reply.login && !possible.length;
  $("watcher-login-help").textContent = reply.login
      ? "By " + (kinds[reply.login.kind] || reply.login.kind) + (reply.login.path ? ": " + reply.login.path : ".")
      : possible.length ? "Off. On, it starts by " + (kinds[possible[0]] || possible[0]) + "."
                        : "This system offers no way to start it at login.";
  if (reply.last) {
    $("watcher-last-when").textContent = "Written to " + reply.last.file + (reply.last.time ? " at " + reply.last.time : "") + ":";
    $("watcher-last").hidden = false;
    $("watcher-last").textContent = reply.last.text;
  } else {
    $("watcher-last-when").textContent = "Nothing written yet.";
    $("watcher-last").hidden = true;
  }
}

async function watcherAction(name, body, done) {
  beginAction();
  const feedback = $("watcher-feedback");
  for (const id of ["watcher-start", "watcher-stop"]) $(id).disabled = true;
  const reply = await call(name, body || {});
  if (reply.status === 200) tell(feedback, pageWords(reply.notes) || done, "note");
  else tell(feedback, pageWords(reply.error), "error");
  await loadWatcher();
}

async function loadClients() {
  const feedback = $("clients-feedback");
  tell(feedback, "Looking for mail clients…");
  const reply = await call("mail-clients");
  const cards = $("clients");
  cards.replaceChildren();
  if (reply.status !== 200) {
    tell(feedback, reply.status === 404
         ? "Finding mail clients is not available in this Plumo Editor."
         : pageWords(reply.error), reply.status === 404 ? "" : "error");
    return;
  }
  tell(feedback, reply.clients.length ? "" : "No mail client was found for you.");
  cards.append(...reply.clients.map(clientCard));
}

function copyable(text) {
  const line = element("span", "copyable");
  const code = element("code", "", text);
  const copy = button("Copy", "Copy " + text, async () => {
    try { await navigator.clipboard.writeText(text); copy.textContent = "Copied"; } catch (error) { copy.textContent = "Select and copy"; }
  });
  line.append(code, copy);
  return line;
}

// A step's `quoted` parts (paths, lines to paste) each get a copy button.
function stepElement(step) {
  const item = document.createElement("li");
  step.split(/`([^`]*)`/).forEach((part, i) => item.append(i % 2 ? copyable(part) : part));
  return item;
}

function clientCard(client) {
  const card = element("article", "card");
  const title = element("h3", "", client.name + (client.account ? ", " + client.account : ""));
  title.id = "client-" + client.id;
  card.setAttribute("aria-labelledby", title.id);
  const fresh = client.state === "fresh" || client.state === "wired";
  const summary = element("p", fresh ? "state-ok" : "state-todo", client.summary + (fresh ? " ✓" : ""));
  card.append(title, summary);
  if (client.reads) {
    const reads = element("p", "", "Reads ");
    reads.append(copyable(client.reads));
    card.append(reads);
  }
  if (client.steps && client.steps.length) {
    const steps = document.createElement("ol");
    steps.append(...client.steps.map(stepElement));
    card.append(steps);
  }
  if (client.separator) card.append(element("p", "help", client.separator));
  if (client.wire) card.append(wireOffer(client));
  return card;
}

// The change is shown first and written only once the user confirms it.
function wireOffer(client) {
  const offer = element("div");
  const feedback = element("span", "feedback");
  feedback.setAttribute("role", "status");
  const show = button("Set up", "Set up " + client.name + (client.account ? " for " + client.account : ""), () => {
    beginAction();
    const preview = element("div");
    preview.append(element("p", "", "This line goes into " + client.wire.file + ":"),
                   element("pre", "text-box", client.wire.line),
                   element("p", "help", "The file as it is now is kept beside it" +
                           (client.wire.backup ? ", as " + client.wire.backup : "") + "."));
    const confirmButton = button("Write the line", "Write the line into " + client.wire.file, async () => {
      beginAction();
      const reply = await call("wire-client", {id: client.id, file: client.wire.file, line: client.wire.line, identity: client.wire.identity || identity});
      if (reply.status === 200) { await loadClients(); tell($("clients-feedback"), client.name + " now reads Plumo's signature.", "note"); }
      else tell(feedback, pageWords(reply.error), "error");
    });
    const cancel = button("Cancel", "Cancel setting up " + client.name, () => { preview.remove(); show.hidden = false; });
    preview.append(confirmButton, " ", cancel);
    show.hidden = true;
    offer.prepend(preview);
    confirmButton.focus();
  });
  offer.append(show, " ", feedback);
  return offer;
}

function wire() {
  for (const tab of document.querySelectorAll("#sections button")) {
    tab.addEventListener("click", () => openSection(tab.dataset.section));
  }
  let searchTimer = null;
  for (const id of ["search", "tag-filter"]) {
    $(id).addEventListener("input", () => {
      clearTimeout(searchTimer);
      searchTimer = setTimeout(() => { first = 0; closeDetail(); loadEntries(); }, 300);
    });
  }
  $("previous").addEventListener("click", () => { beginAction(); first = Math.max(0, first - perPage); loadEntries(); });
  $("next").addEventListener("click", () => { beginAction(); first += perPage; loadEntries(); });
  wideLayout.addEventListener("change", () => { if (chosen) placeDetail(); });
  // Escape closes the entry shown, and the keyboard is back on it in the list.
  $("detail").addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || !chosen || chosen.editing) return;
    const number = chosen.entry.number;
    closeDetail();
    const pick = document.querySelector('#entries li[data-number="' + number + '"] .pick');
    if (pick) pick.focus();
  });
  judgeAsTyped($("new-entry"), $("new-entry-verdict"), "entry");
  judgeAsTyped($("header"), $("header-verdict"), "header");
  $("header").addEventListener("input", () => fitRows($("header")));
  $("add-button").addEventListener("click", async () => {
    beginAction();
    const text = $("new-entry").value;
    if (!text.trim()) { tell($("add-feedback"), "Type the entry's lines first.", "error"); return; }
    if (!await judge(text, $("new-entry-verdict"), "entry")) return;
    // An entry added conflicts with no change of another program.
    await change("add", {text}, {
      feedback: $("add-feedback"),
      saved: () => {
        $("new-entry").value = "";
        first = Math.max(0, Math.floor(matches / perPage) * perPage);
        tell($("add-feedback"), "Added as entry " + (matches + 1) + ".", "note");
      },
      stillSame: async () => { const now = await call("store"); identity = now.identity; return now.status === 200; },
    });
  });
  $("header-button").addEventListener("click", async () => {
    beginAction();
    const text = $("header").value;
    if (!await judge(text, $("header-verdict"), "header")) return;
    await change("header", {text}, {
      feedback: $("header-feedback"), what: "The header",
      base: baseOf("header"), sent: text,
      stillSame: async () => { const now = await call("store"); identity = now.identity; return now.status === 200 && stripEnd(now.header) === baseOf("header").value; },
    });
  });
  $("rules-button").addEventListener("click", async () => {
    beginAction();
    await change("set-rules", {text: $("rules").value}, {
      feedback: $("rules-feedback"), what: "The rules",
      base: baseOf("rules"), sent: $("rules").value,
      stillSame: async () => { const store = await call("store"); identity = store.identity; const now = await call("rules"); return now.status === 200 && stripEnd(now.text) === baseOf("rules").value; },
    });
  });
  $("preview-button").addEventListener("click", previewMessage);
  $("import-button").addEventListener("click", async () => {
    beginAction();
    const file = $("import-file").files[0];
    if (!file) { tell($("transfer-feedback"), "Choose a fortune file first.", "error"); return; }
    await change("import", null, {
      raw: await file.arrayBuffer(), feedback: $("transfer-feedback"),
      saved: (reply, words) => { $("import-file").value = ""; tell($("transfer-feedback"), words || "Imported.", "note"); },
      stillSame: async () => { const now = await call("store"); identity = now.identity; return now.status === 200; },
    });
  });
  $("export-button").addEventListener("click", async () => {
    beginAction();
    const reply = await call("export");
    if (reply.status !== 200) { tell($("transfer-feedback"), pageWords(reply.error), "error"); return; }
    const link = document.createElement("a");
    link.href = URL.createObjectURL(reply.blob);
    link.download = "plumo-entries.txt";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    tell($("transfer-feedback"), "Saved as plumo-entries.txt in your downloads.", "note");
  });
  $("check-button").addEventListener("click", runCheck);
  $("clients-button").addEventListener("click", () => { beginAction(); loadClients(); });
  $("watcher-start").addEventListener("click", () => watcherAction("watcher-start", {}, "Started."));
  $("watcher-stop").addEventListener("click", () => watcherAction("watcher-stop", {}, "Stopped."));
  $("watcher-login").addEventListener("change", () =>
      watcherAction("watcher-login", {on: $("watcher-login").checked}, $("watcher-login").checked ? "It starts at login now." : "It no longer starts at login."));
  $("create-button").addEventListener("click", async () => {
    beginAction();
    const body = {};
    for (const row of settingRows.filter((row) => row.init)) body[row.init] = settingValue("init-", row);
    const reply = await call("init", body);
    if (reply.status !== 200) { tell($("create-feedback"), pageWords(reply.error), "error"); return; }
    say("The store was created.", "note");
    section = "entries";
    await loadStore();
    $("next-step").hidden = body.mail_client !== "";
  });
  $("next-step-button").addEventListener("click", () => openSection("watcher"));
}

(async () => {
  wire();
  if (!await startSession()) return;
  listenForChanges();
  await loadStore();
})();
