// The add-on's work: ask the host for each compose window's signature when it opens,
// when its identity changes and, when the recipients changed, at send; put the answer
// into the body. Settings and the host's errors live in settings.js.
"use strict";

// Per compose tab: the last request, what was placed, and the work queued on it.
const composeTabs = new Map();

function tabState(tabId) {
  if (!composeTabs.has(tabId)) {
    composeTabs.set(tabId, { request: null, placed: null, skipped: false, queue: Promise.resolve() });
  }
  return composeTabs.get(tabId);
}

// Runs the tab's steps one after the other, so that an identity change waits for the
// signature of the opening.
function queued(tabId, step) {
  const state = tabState(tabId);
  const run = state.queue.then(() => step(state));
  state.queue = run.catch(() => {});
  return run;
}

// The error is kept for the options page and notified once until the host answers well.
async function reportError(message) {
  const { notifiedError = null } = await messenger.storage.local.get("notifiedError");
  await messenger.storage.local.set({ hostError: { message, at: new Date().toISOString() } });
  if (notifiedError !== message) {
    await messenger.storage.local.set({ notifiedError: message });
    await messenger.notifications.create("plumo-host-error", {
      type: "basic",
      title: "Plumo: no signature from plumo-thunderbird-host",
      message,
      iconUrl: "plumo-48.png",
    });
  }
}

async function clearError() {
  await messenger.storage.local.remove(["hostError", "notifiedError"]);
}

// The host's answer as {text} ({text: null} for none), or null after an error reported.
async function ask(request) {
  let answer;
  try {
    answer = plumoRequest.readAnswer(await messenger.runtime.sendNativeMessage(HOST_NAME, request));
  } catch (error) {
    answer = { error: `${HOST_NAME}: ${error.message}` };
  }
  if (answer.error !== undefined) {
    await reportError(answer.error);
    return null;
  }
  await clearError();
  return answer;
}

// The request for the tab as it is now, or null where the add-on leaves it alone.
async function currentRequest(details) {
  if (!details.identityId) {
    return null;
  }
  const settings = await identitySettings(details.identityId);
  const identity = await messenger.identities.get(details.identityId);
  if (!settings.enabled || !identity) {
    return null;
  }
  return { request: plumoRequest.hostRequest(details, identity, settings), settings };
}

// The body fields with the answer's signature in place of the old one.
function rewritten(details, state, answer, settings) {
  const format = details.isPlainText ? "plain" : "html";
  const body = details.isPlainText ? details.plainTextBody : details.body;
  const placement = settings.replyAbove && details.type === "reply" ? "above-quote" : "end";
  const result = plumoBody.placeSignature(body, answer.text, { format, placement, previous: state.placed });
  state.placed = { text: result.placed };
  return details.isPlainText ? { plainTextBody: result.body } : { body: result.body };
}

// Asks for the signature and returns the body fields to set, or null for no change.
async function freshSignature(state, details, onlyWhenChanged) {
  const current = await currentRequest(details);
  if (!current) {
    state.request = null;
    return null;
  }
  if (onlyWhenChanged && state.request && plumoRequest.sameContext(state.request, current.request)) {
    return null;
  }
  // At send the signature the user saw stays unless the rule that applies has changed:
  // the host is asked for the rule alone first, which spends no entry.
  if (onlyWhenChanged && state.request && state.rule !== undefined) {
    const look = await ask({ ...current.request, draw: false });
    if (!look || look.rule === state.rule) {
      state.request = current.request;
      return null;
    }
  }
  const answer = await ask(current.request);
  if (!answer) {
    return null;
  }
  state.request = current.request;
  state.rule = answer.rule;
  return rewritten(details, state, answer, current.settings);
}

async function signCompose(tabId, opening) {
  await queued(tabId, async (state) => {
    const details = await messenger.compose.getComposeDetails(tabId);
    if (opening) {
      state.skipped = plumoRequest.kindOf(details.type) === null;
    }
    if (state.skipped) {
      return;
    }
    const fields = await freshSignature(state, details, false);
    if (fields) {
      await messenger.compose.setComposeDetails(tabId, fields);
    }
  });
}

messenger.tabs.onCreated.addListener((tab) => {
  if (tab.type === "messageCompose") {
    signCompose(tab.id, true).catch((error) => reportError(error.message));
  }
});

messenger.compose.onIdentityChanged.addListener((tab) => {
  signCompose(tab.id, false).catch((error) => reportError(error.message));
});

// At send the rules see the final recipients: a changed context asks again.
messenger.compose.onBeforeSend.addListener((tab, details) =>
  queued(tab.id, async (state) => {
    if (state.skipped) {
      return {};
    }
    const fields = await freshSignature(state, details, true);
    return fields ? { details: fields } : {};
  }).catch((error) => {
    reportError(error.message);
    return {};
  }));

messenger.tabs.onRemoved.addListener((tabId) => composeTabs.delete(tabId));

// The options page's preview: what the next new message of an identity would get.
messenger.runtime.onMessage.addListener(async (message) => {
  if (!message || message.preview === undefined) {
    return undefined;
  }
  const identity = await messenger.identities.get(message.preview);
  const settings = await identitySettings(message.preview);
  const details = { to: [], cc: [], type: "new", isPlainText: !identity.composeHtml };
  const answer = await ask(plumoRequest.hostRequest(details, identity, settings));
  return answer ? { text: answer.text } : { error: (await hostError()).message };
});
