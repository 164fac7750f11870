#!/usr/bin/env python3
"""CHANGELOG.md (standard input) as a changelog in Debian's format (standard
output): one entry per "## VERSION" section, newest first, its "- " items as
"  * " items wrapped at 78 columns. Every entry is signed by the maintainer of
packaging/debian/control.in with the date DATE_EPOCH (the release's build date;
CHANGELOG.md keeps no dates). The newest entry must be VERSION.

Usage: packaging/debian/changelog.py VERSION DATE_EPOCH < CHANGELOG.md
"""
import email.utils
import pathlib
import re
import sys
import textwrap

MAINTAINER = "The Kavrel developers <kavrel@example.invalid>"


def entries(text):
    """[(version, [item text, ...])] in file order."""
    found = []
    for line in text.splitlines():
        heading = re.match(r"^## (\S+)", line)
        if heading:
            found.append((heading.group(1), []))
        elif found and line.startswith("- "):
            found[-1][1].append(line[2:].strip())
        elif found and found[-1][1] and line.startswith("  ") and line.strip():
            found[-1][1][-1] += " " + line.strip()
        elif found and not found[-1][1] and line.strip() and not line.startswith("#"):
            found[-1][1].append(line.strip())  # a sentence before the items
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    version, epoch = sys.argv[1], int(sys.argv[2])
    control = pathlib.Path(__file__).with_name("control.in").read_text()
    maintainer = re.search(r"^Maintainer: (.*)$", control, re.M)
    signer = maintainer.group(1) if maintainer else MAINTAINER
    found = entries(sys.stdin.read())
    if not found or found[0][0] != version:
        sys.exit(f"changelog.py: the newest entry of CHANGELOG.md is not {version}")
    date = email.utils.formatdate(epoch, usegmt=False).replace("-0000", "+0000")
    out = []
    for v, items in found:
        out += [f"kavrel ({v}) unstable; urgency=medium", ""]
        for item in items:
            item = item.replace("`", "")
            out += textwrap.wrap(item, 78, initial_indent="  * ", subsequent_indent="    ")
        out += ["", f" -- {signer}  {date}", ""]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
