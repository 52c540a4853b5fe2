// A compose body with the signature put in: the signature Thunderbird made replaced in
// place, or one added where Thunderbird would have put its own. Plain functions on
// strings, so that node runs them as the add-on does.
"use strict";

(function (exports) {
  const SEPARATOR = "-- ";

  // The signature's lines: the text's lines, its last line end dropped, LF or CR LF.
  function signatureLines(text) {
    const lines = text.replace(/\r\n/g, "\n").split("\n");
    if (lines.length > 1 && lines[lines.length - 1] === "") {
      lines.pop();
    }
    return lines;
  }

  // The lines with a "-- " line above, unless they start with one already.
  function withSeparator(lines) {
    return lines[0] === SEPARATOR ? lines : [SEPARATOR, ...lines];
  }

  function escapeHtml(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  }

  function isBlank(line) {
    return line.trim() === "";
  }

  function isQuoted(line) {
    return line.startsWith(">");
  }

  // ---- plain text ----

  // Where the signature lies in the body's lines, [start, end), or null. The lines
  // placed last (previous) are sought first; else Thunderbird's own, from the last
  // unquoted "-- " line to the quote that may follow it, its attribution line and the
  // blank lines before that left out.
  function findPlainSignature(lines, previous) {
    if (previous) {
      const placed = signatureLines(previous.text);
      for (let start = lines.length - placed.length; start >= 0; start--) {
        if (placed.every((line, i) => lines[start + i] === line)) {
          return { start, end: start + placed.length, separated: placed[0] === SEPARATOR };
        }
      }
    }
    let start = -1;
    for (let i = lines.length - 1; i >= 0; i--) {
      if (lines[i] === SEPARATOR) {
        start = i;
        break;
      }
    }
    if (start < 0) {
      return null;
    }
    let end = start + 1;
    while (end < lines.length && !isQuoted(lines[end])) {
      end++;
    }
    if (end < lines.length && end - 1 > start) {
      end--;  // the attribution line, "On ... wrote:"
    }
    while (end - 1 > start && isBlank(lines[end - 1])) {
      end--;
    }
    return { start, end, separated: true };
  }

  // The first line of the quote: its attribution line, or the first quoted line.
  function quoteStart(lines) {
    const quoted = lines.findIndex(isQuoted);
    if (quoted < 0) {
      return -1;
    }
    return quoted > 0 && !isBlank(lines[quoted - 1]) ? quoted - 1 : quoted;
  }

  // Lines before `at` without their trailing blank lines, keeping one line to write on.
  function writtenPart(lines, at) {
    let end = at;
    while (end > 0 && isBlank(lines[end - 1])) {
      end--;
    }
    const part = lines.slice(0, end);
    if (part.length === 0 || isQuoted(part[part.length - 1])) {
      part.push("");
    }
    return part;
  }

  function placePlain(body, signature, options) {
    const lineEnd = body.includes("\r\n") ? "\r\n" : "\n";
    const lines = body.split(/\r?\n/);
    const found = findPlainSignature(lines, options.previous);
    if (found) {
      const placed = found.separated && signature.length > 0 ? withSeparator(signature) : signature;
      lines.splice(found.start, found.end - found.start, ...placed);
      return { body: lines.join(lineEnd), placed: placed.join("\n") };
    }
    if (signature.length === 0) {
      return { body, placed: "" };
    }
    const placed = withSeparator(signature);
    const quote = options.placement === "above-quote" ? quoteStart(lines) : -1;
    const added = quote >= 0
      ? [...writtenPart(lines, quote), "", ...placed, "", ...lines.slice(quote)]
      : [...writtenPart(lines, lines.length), "", ...placed];
    return { body: added.join(lineEnd), placed: placed.join("\n") };
  }

  // ---- HTML ----

  const SIGNATURE_OPEN = /<(div|pre)\b[^>]*\bclass\s*=\s*["'][^"']*\bmoz-signature\b[^"']*["'][^>]*>/gi;

  // The element's content range [from, to) and its end, for the open tag at `at`.
  function elementContent(html, tag, at, openLength) {
    const tags = new RegExp(`<(/?)${tag}\\b[^>]*>`, "gi");
    tags.lastIndex = at + openLength;
    let depth = 1;
    for (let match; (match = tags.exec(html));) {
      depth += match[1] ? -1 : 1;
      if (depth === 0) {
        return { from: at + openLength, to: match.index, end: tags.lastIndex };
      }
    }
    return null;
  }

  // The last signature element of the body, with its content's range.
  function findHtmlSignature(html) {
    let last = null;
    SIGNATURE_OPEN.lastIndex = 0;
    for (let match; (match = SIGNATURE_OPEN.exec(html));) {
      const content = elementContent(html, match[1], match.index, match[0].length);
      if (content) {
        last = { tag: match[1].toLowerCase(), start: match.index, ...content };
      }
    }
    return last;
  }

  // Whether an element's content starts with a "-- " line, as Thunderbird writes it.
  function startsWithSeparator(content) {
    return /^\s*--(?: |&nbsp;|\u00a0)(?:\r?\n|<br\b[^>]*>)/i.test(content);
  }

  function htmlContent(tag, lines) {
    const escaped = lines.map(escapeHtml);
    return tag === "pre" ? escaped.join("\n") : escaped.join("<br>");
  }

  // Where an added signature goes: above the quote's attribution, or before </body>.
  function insertionPoint(html, placement) {
    if (placement === "above-quote") {
      const quote = html.search(/<div\b[^>]*\bclass\s*=\s*["'][^"']*\bmoz-cite-prefix\b|<blockquote\b[^>]*\btype\s*=\s*["']cite/i);
      if (quote >= 0) {
        return quote;
      }
    }
    const bodyEnd = html.search(/<\/body\s*>/i);
    return bodyEnd >= 0 ? bodyEnd : html.length;
  }

  function placeHtml(body, signature, options) {
    const found = findHtmlSignature(body);
    if (found) {
      if (signature.length === 0) {
        return { body: body.slice(0, found.start) + body.slice(found.end), placed: "" };
      }
      const old = body.slice(found.from, found.to);
      const lines = startsWithSeparator(old) ? withSeparator(signature) : signature;
      const content = htmlContent(found.tag, lines);
      return { body: body.slice(0, found.from) + content + body.slice(found.to), placed: lines.join("\n") };
    }
    if (signature.length === 0) {
      return { body, placed: "" };
    }
    const lines = withSeparator(signature);
    const element = `<div class="moz-signature">${htmlContent("div", lines)}</div>`;
    const at = insertionPoint(body, options.placement);
    return { body: body.slice(0, at) + element + body.slice(at), placed: lines.join("\n") };
  }

  // {body, placed}: the body with `text` as its signature (null takes it out), and the
  // lines placed, LF-joined. options: format "plain" or "html"; placement "end" or
  // "above-quote", for a signature that must be added; previous, {text} as placed last
  // in this body, since a plain body has no mark to find it by.
  function placeSignature(body, text, options) {
    const signature = text === null ? [] : signatureLines(text);
    return options.format === "html" ? placeHtml(body, signature, options) : placePlain(body, signature, options);
  }

  exports.placeSignature = placeSignature;
  exports.escapeHtml = escapeHtml;
})(typeof module === "object" ? module.exports : (globalThis.plumoBody = {}));
