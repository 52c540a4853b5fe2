"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { kindOf, hostRequest, sameContext, readAnswer } = require("./host_request.js");

const IDENTITY = { id: "id1", email: "ada@home.example", name: "Ada Lovelace" };

test("the compose types that get a signature", () => {
  const table = [
    ["new", "new"], ["reply", "reply"], ["forward", "forward"],
    ["draft", null], ["template", null], ["redirect", null], ["editAsNew", null], [undefined, null],
    ["hasOwnProperty", null],
  ];
  for (const [type, kind] of table) {
    assert.equal(kindOf(type), kind, String(type));
  }
});

test("the request holds addresses and the kind, never the message's text", () => {
  const details = {
    type: "reply",
    to: ["Bob <bob@work.example>", " carol@friends.example ", ""],
    cc: [{ id: "contact-1", type: "contact" }, "dave@work.example"],
    bcc: ["eve@secret.example"],
    subject: "Secret subject",
    body: "<p>Secret text</p>",
    plainTextBody: "Secret text",
    isPlainText: true,
  };
  const request = hostRequest(details, IDENTITY, { store: "" });
  assert.deepEqual(request, {
    store: null,
    from: "ada@home.example",
    to: ["Bob <bob@work.example>", "carol@friends.example"],
    cc: ["dave@work.example"],
    kind: "reply",
    format: "plain",
  });
  assert.doesNotMatch(JSON.stringify(request), /Secret|eve@/);
});

test("the store, the format and a draft's kind", () => {
  const request = hostRequest({ type: "draft", to: "bob@work.example", isPlainText: false }, IDENTITY,
                              { store: "/home/ada/work/Plumo.ini" });
  assert.equal(request.store, "/home/ada/work/Plumo.ini");
  assert.equal(request.format, "html");
  assert.deepEqual(request.to, ["bob@work.example"]);
  assert.deepEqual(request.cc, []);
  assert.equal(request.kind, "new");
});

test("a changed recipient is another context; the same request is not", () => {
  const a = hostRequest({ type: "new", to: ["bob@work.example"] }, IDENTITY, {});
  const b = hostRequest({ type: "new", to: ["bob@work.example"] }, IDENTITY, {});
  const c = hostRequest({ type: "new", to: ["bob@friends.example"] }, IDENTITY, {});
  assert.ok(sameContext(a, b));
  assert.ok(!sameContext(a, c));
});

test("the host's answers", () => {
  const table = [
    [{ text: "-- \nAda\n", rule: 2 }, { text: "-- \nAda\n", rule: 2 }],
    [{ text: "", rule: null }, { text: "", rule: null }],
    [{ text: "x" }, { text: "x", rule: null }],
    [{ none: true, rule: 3 }, { text: null, rule: 3 }],
    [{ rule: 1 }, { rule: 1 }],
    [{ rule: null }, { rule: null }],
    [{ error: "store not found" }, { error: "store not found" }],
    [{ none: false }, { error: 'the host gave no signature: {"none":false}' }],
    [{ text: 3 }, { error: 'the host gave no signature: {"text":3}' }],
    [null, { error: "the host gave no signature: null" }],
  ];
  for (const [answer, read] of table) {
    assert.deepEqual(readAnswer(answer), read, JSON.stringify(answer));
  }
});
