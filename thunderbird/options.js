// The options page: per identity on or off, its store, where a reply's added signature
// goes, and a preview; the host's last error above them.
"use strict";

async function showHostError() {
  const error = await hostError();
  const shown = document.getElementById("host-error");
  shown.hidden = error === null;
  shown.textContent = error ? `The host failed (${error.at}): ${error.message}` : "";
}

function identityRow(identity, settings) {
  const row = document.getElementById("identity-row").content.firstElementChild.cloneNode(true);
  const field = (name) => row.querySelector(`.${name}`);
  field("address").textContent = identity.name ? `${identity.name} <${identity.email}>` : identity.email;
  field("enabled").checked = settings.enabled;
  field("store").value = settings.store;
  field("reply-above").checked = settings.replyAbove;
  const save = () => saveIdentitySettings(identity.id, {
    enabled: field("enabled").checked,
    store: field("store").value.trim(),
    replyAbove: field("reply-above").checked,
  });
  for (const name of ["enabled", "store", "reply-above"]) {
    field(name).addEventListener("change", save);
  }
  field("preview").addEventListener("click", async () => {
    await save();
    const answer = await messenger.runtime.sendMessage({ preview: identity.id });
    const shown = field("preview-text");
    shown.hidden = false;
    if (answer.error !== undefined) {
      shown.textContent = `No signature: ${answer.error}`;
    } else {
      shown.textContent = answer.text === null ? "No signature: a rule says none." : answer.text;
    }
  });
  return row;
}

async function showIdentities() {
  const list = document.getElementById("identities");
  for (const account of await messenger.accounts.list(false)) {
    for (const identity of account.identities) {
      list.append(identityRow(identity, await identitySettings(identity.id)));
    }
  }
}

messenger.storage.onChanged.addListener((changes) => {
  if (changes.hostError) {
    showHostError();
  }
});
showHostError();
showIdentities();
