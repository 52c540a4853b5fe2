"""Writes the user's guide, docs/guide.md, as one HTML page for the Start menu's Read me.

Usage: guide_html.py SOURCE TARGET
Needs Debian's python3-markdown.
"""
import sys

import markdown

STYLE = """
body { font-family: "Segoe UI", sans-serif; max-width: 46em; margin: 2em auto;
       padding: 0 1em; line-height: 1.45; color: #1b1b1b; }
h1, h2, h3 { color: #1c578c; }
code, pre { font-family: Consolas, monospace; background: #f2f5f8; }
pre { padding: 0.6em 0.8em; overflow-x: auto; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #c8d3de; padding: 0.3em 0.6em; text-align: left;
         vertical-align: top; }
th { background: #e8eff6; }
"""


def main(source, target):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    body = markdown.markdown(text, extensions=["tables", "toc"], output_format="html")
    page = (
        '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        "<title>Plumo for Windows</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n"
        + body + "\n</body>\n</html>\n"
    )
    with open(target, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
