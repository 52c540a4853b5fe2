// What the add-on asks the native host for one message: addresses and the kind,
// never the message's text. Plain functions, so that node runs them as the add-on does.
"use strict";

(function (exports) {
  // Thunderbird's compose types that get a signature, as the host names them.
  const KINDS = { new: "new", reply: "reply", forward: "forward" };

  // A compose type's kind, or null for drafts, templates and redirects, which keep
  // what they hold.
  function kindOf(composeType) {
    return Object.prototype.hasOwnProperty.call(KINDS, composeType) ? KINDS[composeType] : null;
  }

  // The addresses among the recipients. Address-book entries (objects) are not
  // expanded here: the rules see the addresses typed.
  function addresses(recipients) {
    if (typeof recipients === "string") {
      return recipients.trim() === "" ? [] : [recipients.trim()];
    }
    return (recipients || []).filter((r) => typeof r === "string" && r.trim() !== "").map((r) => r.trim());
  }

  // The request for a compose window: details from compose.getComposeDetails, the
  // identity from identities.get, the identity's settings from the options page.
  function hostRequest(details, identity, settings) {
    return {
      store: settings.store ? settings.store : null,
      from: identity.email,
      to: addresses(details.to),
      cc: addresses(details.cc),
      kind: kindOf(details.type) || "new",
      format: details.isPlainText ? "plain" : "html",
    };
  }

  // Whether two requests would be matched against the rules alike.
  function sameContext(a, b) {
    return JSON.stringify(a) === JSON.stringify(b);
  }

  // The number of the rule that applied, or null when none did.
  function ruleOf(answer) {
    return Number.isInteger(answer.rule) ? answer.rule : null;
  }

  // The answer as {text, rule}, {text: null, rule} for "none", {rule} alone for a
  // request that asked for no draw, or {error}; anything else is an error too, so that
  // a broken host is reported rather than taken for no signature.
  function readAnswer(answer) {
    if (answer && typeof answer.text === "string") {
      return { text: answer.text, rule: ruleOf(answer) };
    }
    if (answer && answer.none === true) {
      return { text: null, rule: ruleOf(answer) };
    }
    if (answer && answer.error === undefined && "rule" in answer) {
      return { rule: ruleOf(answer) };
    }
    if (answer && typeof answer.error === "string") {
      return { error: answer.error };
    }
    return { error: `the host gave no signature: ${JSON.stringify(answer)}` };
  }

  exports.kindOf = kindOf;
  exports.hostRequest = hostRequest;
  exports.sameContext = sameContext;
  exports.readAnswer = readAnswer;
})(typeof module === "object" ? module.exports : (globalThis.plumoRequest = {}));
