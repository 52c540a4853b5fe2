"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { placeSignature } = require("./signature_body.js");

const ENTRY = "Ada Lovelace\nThe Analytical Engine\n";
const SEPARATED = "-- \nAda Lovelace\nThe Analytical Engine\n";

function blankLines(text) {
  return text.split(/\r?\n/).filter((line) => line.trim() === "").length;
}

test("plain text: the signature replaced in place, the rest of the body kept", async (t) => {
  const cases = [
    {
      name: "new message, Thunderbird's signature at the end",
      body: "\n\n-- \nOld signature\nsecond line\n",
      text: ENTRY,
      want: "\n\n-- \nAda Lovelace\nThe Analytical Engine\n",
    },
    {
      name: "a text that starts with its own -- line gets no second one",
      body: "Hello Bob,\n\n-- \nOld signature\n",
      text: SEPARATED,
      want: "Hello Bob,\n\n-- \nAda Lovelace\nThe Analytical Engine\n",
    },
    {
      name: "reply below the quote",
      body: "On 12/25/26 10:00, Bob wrote:\n> Tea?\n\n\n-- \nOld\n",
      text: ENTRY,
      want: "On 12/25/26 10:00, Bob wrote:\n> Tea?\n\n\n-- \nAda Lovelace\nThe Analytical Engine\n",
    },
    {
      name: "reply above the quote: the attribution and the blank line before it stay",
      body: "\n\n-- \nOld\nsecond\n\nOn 12/25/26 10:00, Bob wrote:\n> Tea?\n",
      text: ENTRY,
      want: "\n\n-- \nAda Lovelace\nThe Analytical Engine\n\nOn 12/25/26 10:00, Bob wrote:\n> Tea?\n",
    },
    {
      name: "a quoted -- line is the other's, not ours",
      body: "On X, Bob wrote:\n> Tea?\n> -- \n> Bob\n\n-- \nOld\n",
      text: ENTRY,
      want: "On X, Bob wrote:\n> Tea?\n> -- \n> Bob\n\n-- \nAda Lovelace\nThe Analytical Engine\n",
    },
    {
      name: "CR LF bodies keep CR LF",
      body: "Hi\r\n\r\n-- \r\nOld\r\n",
      text: ENTRY,
      want: "Hi\r\n\r\n-- \r\nAda Lovelace\r\nThe Analytical Engine\r\n",
    },
    {
      name: "what was placed last is found again without a separator",
      body: "Hi\n\nAda Lovelace\nOld entry\n",
      text: "Ada Lovelace\nNew entry\n",
      previous: { text: "Ada Lovelace\nOld entry" },
      want: "Hi\n\nAda Lovelace\nNew entry\n",
      separators: 0,
    },
    {
      name: "none takes the signature out",
      body: "Hi\n\n-- \nOld\n",
      text: null,
      want: "Hi\n\n",
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const { body } = placeSignature(c.body, c.text, { format: "plain", placement: "end", previous: c.previous });
      assert.equal(body, c.want);
      if (c.text !== null) {
        assert.equal(blankLines(body), blankLines(c.body), "blank lines added");
        assert.equal(body.split(/\r?\n/).filter((line) => line === "-- ").length, c.separators ?? 1);
      }
    });
  }
});

test("plain text: a signature added where Thunderbird puts its own", async (t) => {
  const cases = [
    { name: "new message", body: "", placement: "end", want: "\n\n-- \nAda Lovelace\nThe Analytical Engine" },
    { name: "new message with text", body: "Hello\n", placement: "end", want: "Hello\n\n-- \nAda Lovelace\nThe Analytical Engine" },
    {
      name: "reply, below the quote",
      body: "On X, Bob wrote:\n> Tea?\n",
      placement: "end",
      want: "On X, Bob wrote:\n> Tea?\n\n\n-- \nAda Lovelace\nThe Analytical Engine",
    },
    {
      name: "reply, above the quote",
      body: "\nOn X, Bob wrote:\n> Tea?\n",
      placement: "above-quote",
      want: "\n\n-- \nAda Lovelace\nThe Analytical Engine\n\nOn X, Bob wrote:\n> Tea?\n",
    },
    {
      name: "above the quote asked, no quote: at the end",
      body: "",
      placement: "above-quote",
      want: "\n\n-- \nAda Lovelace\nThe Analytical Engine",
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const result = placeSignature(c.body, SEPARATED, { format: "plain", placement: c.placement });
      assert.equal(result.body, c.want);
      assert.equal(result.placed, "-- \nAda Lovelace\nThe Analytical Engine");
    });
  }
  await t.test("the -- line is added above a text without one", () => {
    const { body } = placeSignature("", ENTRY, { format: "plain", placement: "end" });
    assert.equal(body, "\n\n-- \nAda Lovelace\nThe Analytical Engine");
  });
  await t.test("none adds nothing", () => {
    assert.equal(placeSignature("Hi\n", null, { format: "plain", placement: "end" }).body, "Hi\n");
  });
});

test("HTML: the moz-signature element's text replaced, escaped, its lines kept", async (t) => {
  const cases = [
    {
      name: "Thunderbird's div with its -- line",
      body: '<html><body><p><br></p><div class="moz-signature">-- <br>Old<br>sig</div></body></html>',
      text: ENTRY,
      want: '<html><body><p><br></p><div class="moz-signature">-- <br>Ada Lovelace<br>The Analytical Engine</div></body></html>',
    },
    {
      name: "a text with its own -- line gets one",
      body: '<body><div class="moz-signature">-- <br>Old</div></body>',
      text: SEPARATED,
      want: '<body><div class="moz-signature">-- <br>Ada Lovelace<br>The Analytical Engine</div></body>',
    },
    {
      name: "separator suppressed in Thunderbird: none added",
      body: '<body><div class="moz-signature">Old</div></body>',
      text: ENTRY,
      want: '<body><div class="moz-signature">Ada Lovelace<br>The Analytical Engine</div></body>',
    },
    {
      name: "a signature from a text file, in a pre",
      body: '<body><br><pre class="moz-signature" cols="72">-- \nOld</pre></body>',
      text: ENTRY,
      want: '<body><br><pre class="moz-signature" cols="72">-- \nAda Lovelace\nThe Analytical Engine</pre></body>',
    },
    {
      name: "markup in the text is escaped",
      body: '<body><div class="moz-signature">-- <br>Old</div></body>',
      text: 'Tom & "Jerry" <tj@example.org>\n',
      want: '<body><div class="moz-signature">-- <br>Tom &amp; &quot;Jerry&quot; &lt;tj@example.org&gt;</div></body>',
    },
    {
      name: "nested elements in the old signature end with it; what follows stays",
      body: '<body><div class="moz-signature">-- <br><div><b>x</b></div>y</div><p>after</p></body>',
      text: ENTRY,
      want: '<body><div class="moz-signature">-- <br>Ada Lovelace<br>The Analytical Engine</div><p>after</p></body>',
    },
    {
      name: "a reply with the signature above the quote",
      body: '<body><p><br></p><div class="moz-signature">-- <br>Old</div><div class="moz-cite-prefix">Bob wrote:<br></div><blockquote type="cite">Tea?</blockquote></body>',
      text: ENTRY,
      want: '<body><p><br></p><div class="moz-signature">-- <br>Ada Lovelace<br>The Analytical Engine</div><div class="moz-cite-prefix">Bob wrote:<br></div><blockquote type="cite">Tea?</blockquote></body>',
    },
    {
      name: "none takes the element out",
      body: '<body><p><br></p><div class="moz-signature">-- <br>Old</div></body>',
      text: null,
      want: "<body><p><br></p></body>",
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assert.equal(placeSignature(c.body, c.text, { format: "html", placement: "end" }).body, c.want);
    });
  }
});

test("HTML: a signature added where Thunderbird puts its own", async (t) => {
  const element = '<div class="moz-signature">-- <br>Ada Lovelace<br>The Analytical Engine</div>';
  const reply = '<body><p><br></p><div class="moz-cite-prefix">Bob wrote:<br></div><blockquote type="cite">Tea?</blockquote></body>';
  const cases = [
    { name: "new message", body: "<html><body><p><br></p></body></html>", placement: "end", want: `<html><body><p><br></p>${element}</body></html>` },
    { name: "no body element", body: "<p><br></p>", placement: "end", want: `<p><br></p>${element}` },
    {
      name: "reply, below the quote",
      body: reply,
      placement: "end",
      want: `<body><p><br></p><div class="moz-cite-prefix">Bob wrote:<br></div><blockquote type="cite">Tea?</blockquote>${element}</body>`,
    },
    {
      name: "reply, above the quote",
      body: reply,
      placement: "above-quote",
      want: `<body><p><br></p>${element}<div class="moz-cite-prefix">Bob wrote:<br></div><blockquote type="cite">Tea?</blockquote></body>`,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assert.equal(placeSignature(c.body, ENTRY, { format: "html", placement: c.placement }).body, c.want);
    });
  }
});
