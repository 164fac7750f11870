#!/usr/bin/env python3
"""Writes the manual page kavrel(1) from the program's own --help and
--version texts, so the page and the help never drift apart.

Usage: tools/gen_manpage.py KAVREL [DATE] > kavrel.1
  KAVREL  the built command line program
  DATE    the page's date (YYYY-MM-DD); default: today (UTC)

The help text is: the usage lines (the first starting "usage:"), a blank
line, then paragraphs. The usage lines become SYNOPSIS, the first paragraph
DESCRIPTION, and each later paragraph follows it. FILES and SEE ALSO are
added here: they say where the Debian package puts things.
"""
import datetime
import subprocess
import sys


def roff(text):
    """A line of text as roff: backslashes, hyphens of options and a leading
    dot or quote escaped."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    kavrel = sys.argv[1]
    date = sys.argv[2] if len(sys.argv) == 3 else datetime.datetime.utcnow().strftime("%Y-%m-%d")
    help_text = subprocess.run([kavrel, "--help"], check=True, capture_output=True, text=True).stdout
    version = subprocess.run([kavrel, "--version"], check=True, capture_output=True, text=True).stdout.split()[-1]

    blocks = [b.split("\n") for b in help_text.strip("\n").split("\n\n")]
    usage, paragraphs = blocks[0], blocks[1:]
    if not usage[0].startswith("usage: "):
        sys.exit("gen_manpage: the help does not start with its usage")

    out = [
        f'.TH KAVREL 1 "{date}" "kavrel {version}" "User Commands"',
        ".SH NAME",
        "kavrel \\- convert SIMA survey files into DXF drawings and area tables",
        ".SH SYNOPSIS",
        ".nf",
    ]
    for line in usage:
        line = line[len("usage: "):] if line.startswith("usage: ") else line
        # A line of its own command starts at the margin, a continuation is indented.
        starts = not line.startswith(" ") or line.strip().startswith("kavrel ")
        out.append(roff(line.strip() if starts else "    " + line.strip()))
    out += [".fi", ".SH DESCRIPTION"]
    for i, para in enumerate(paragraphs):
        if i:
            out.append(".PP")
        out += [roff(line) for line in para]
    out += [
        ".SH FILES",
        ".TP",
        roff("~/.config/Kavrel/Kavrel.Ini"),
        roff("The settings file that the window saves (under $XDG_CONFIG_HOME when it is set); "
             "read when no --settings is given, never written."),
        ".TP",
        roff("/usr/share/kavrel/SHEAD.HED, /usr/share/kavrel/SFOOT.FOT"),
        "The drawing's header and footer templates, used when none lie beside the program.",
        ".TP",
        roff("/usr/share/doc/kavrel/examples/sample.sim"),
        "An example SIMA file.",
        ".SH SEE ALSO",
        "The manual (Japanese):",
        roff("/usr/share/doc/kavrel/Kavrel.PDF"),
        "",
    ]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
