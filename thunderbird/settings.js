// The add-on's settings and the host's last error, in storage.local, for the background
// page and the options page alike.
"use strict";

const HOST_NAME = "plumo_thunderbird";

// One identity's settings: on or off, the store (empty for the home store), and where a
// reply's signature goes when Thunderbird made none to replace. Thunderbird's API does
// not tell an identity's reply settings, so the user says it here.
const IDENTITY_DEFAULTS = { enabled: true, store: "", replyAbove: false };

async function identitySettings(identityId) {
  const { identities = {} } = await messenger.storage.local.get("identities");
  return { ...IDENTITY_DEFAULTS, ...(identities[identityId] || {}) };
}

async function saveIdentitySettings(identityId, settings) {
  const { identities = {} } = await messenger.storage.local.get("identities");
  identities[identityId] = { ...IDENTITY_DEFAULTS, ...settings };
  await messenger.storage.local.set({ identities });
}

async function hostError() {
  const { hostError = null } = await messenger.storage.local.get("hostError");
  return hostError;
}
