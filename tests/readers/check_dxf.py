#!/usr/bin/env python3
"""Structural check of a drawing written by kavrel, then a full read by ezdxf.

Usage: check_dxf.py [--no-ezdxf] DRAWING.dxf...

The structure is checked on the raw tags, so that a fault is named by its
line and not hidden by a reader that repairs what it loads:
  - the file is pairs of an integer group code and a value, ending in EOF;
  - every handle (code 5, or 105 for a DIMSTYLE) is given once;
  - $HANDSEED is greater than every handle;
  - every pointer (codes 330-369 and 390-399) names an existing handle; "0"
    only as the owner of the root dictionary and of the table heads, and
    the owner of a SEQEND (which readers take from its POLYLINE) is free;
  - every member (340) of a GROUP is an entity of the ENTITIES section;
  - every GROUP is listed (350) in the ACAD_GROUP dictionary of the root
    dictionary, and both its owner lines name that dictionary;
  - LWPOLYLINE only in a file of version AC1015 or later.
Then ezdxf reads the file (the code page as the file declares it, or code page
932 when it declares none) and its audit must report no error and no repair.
Exit status 0 when every file passes, 1 otherwise.
"""
import sys


class Fault(Exception):
    pass


def read_tags(path):
    with open(path, "rb") as f:
        data = f.read()
    if b"\r\n" not in data:
        raise Fault("no CR LF line ends")
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if len(lines) % 2:
        raise Fault(f"odd number of lines ({len(lines)})")
    tags = []
    for i in range(0, len(lines), 2):
        code = lines[i].decode("latin-1")
        try:
            value = int(code)
        except ValueError:
            raise Fault(f"line {i + 1}: group code {code!r} is not an integer")
        tags.append((value, lines[i + 1].decode("latin-1"), i + 1))
    if not tags or tags[-1][:2] != (0, "EOF"):
        raise Fault("the file does not end with EOF")
    return tags


class Obj:
    def __init__(self, kind, section, line):
        self.kind, self.section, self.line = kind, section, line
        self.tags = []
        self.handle = None

    def values(self, code):
        return [v for c, v, _ in self.tags if c == code]

    def __repr__(self):
        return f"{self.kind} #{self.handle} (line {self.line})"


def split_objects(tags):
    """Header variables as a dict, and every other 0-tag record as an Obj."""
    header, objects = {}, []
    section, current, var = None, None, None
    expect_name = False
    for code, value, line in tags:
        if expect_name:
            section, expect_name = value, False
            continue
        if code == 0:
            current = None
            if value == "SECTION":
                expect_name = True
            elif value in ("ENDSEC", "EOF"):
                section = None
            elif section != "HEADER":
                current = Obj(value, section, line)
                objects.append(current)
            continue
        if section == "HEADER":
            if code == 9:
                var = value
                header[var] = []
            elif var is not None:
                header[var].append((code, value))
            continue
        if current is not None:
            current.tags.append((code, value, line))
            if current.handle is None and (code == 5 or (code == 105 and current.kind == "DIMSTYLE")):
                current.handle = value
    return header, objects


def hex_value(text, what):
    try:
        return int(text, 16)
    except ValueError:
        raise Fault(f"{what}: {text!r} is not hexadecimal")


def check_structure(path):
    faults = []
    tags = read_tags(path)
    header, objects = split_objects(tags)
    version = header.get("$ACADVER", [(1, "AC1009")])[0][1]

    by_handle = {}
    for o in objects:
        if o.handle is None:
            continue
        if o.handle in by_handle:
            faults.append(f"handle {o.handle} given twice: {by_handle[o.handle]} and {o}")
        else:
            by_handle[o.handle] = o
    if "$HANDSEED" in header:
        seed = hex_value(header["$HANDSEED"][0][1], "$HANDSEED")
        top = max((hex_value(h, f"handle of {o}") for h, o in by_handle.items()), default=0)
        if seed <= top:
            faults.append(f"$HANDSEED {seed:X} is not above the largest handle {top:X}")
    elif by_handle and version >= "AC1012":
        faults.append("handles without $HANDSEED")

    for o in objects:
        for code, value, line in o.tags:
            if not (330 <= code <= 369 or 390 <= code <= 399):
                continue
            if value == "0" and code == 330 and o.kind in ("TABLE", "DICTIONARY"):
                continue
            if code == 330 and o.kind == "SEQEND":
                # Written as "31" by design; readers attach a SEQEND to the
                # POLYLINE before it and give it that polyline's owner.
                continue
            if value not in by_handle:
                faults.append(f"line {line}: {code} of {o} names {value!r}, which is no handle")

    if version < "AC1015":
        for o in objects:
            if o.kind == "LWPOLYLINE":
                faults.append(f"{o} in a file of version {version}")
                break

    groups = [o for o in objects if o.kind == "GROUP"]
    if groups:
        roots = [o for o in objects if o.kind == "DICTIONARY" and o.values(330) == ["0"]]
        group_dict = None
        if roots:
            names = roots[0].values(3)
            targets = roots[0].values(350)
            if "ACAD_GROUP" in names:
                group_dict = by_handle.get(targets[names.index("ACAD_GROUP")])
        if group_dict is None:
            faults.append("GROUP objects but no ACAD_GROUP dictionary in the root dictionary")
        else:
            listed = set(group_dict.values(350))
            entity_handles = {o.handle for o in objects if o.section == "ENTITIES"}
            for g in groups:
                if g.handle not in listed:
                    faults.append(f"{g} is not listed in the group dictionary")
                owners = g.values(330)
                if not owners or any(v != group_dict.handle for v in owners):
                    faults.append(f"{g} has owner lines {owners}, not {group_dict.handle}")
                members = g.values(340)
                if not members:
                    faults.append(f"{g} has no members")
                for m in members:
                    if m not in entity_handles:
                        faults.append(f"{g} member {m} is not an entity")
            for h in listed:
                if h not in by_handle or by_handle[h].kind != "GROUP":
                    faults.append(f"group dictionary entry {h} is not a GROUP")
    return faults, header


def check_with_ezdxf(path, header):
    import ezdxf

    declares = "$DWGCODEPAGE" in header
    doc = ezdxf.readfile(path) if declares else ezdxf.readfile(path, encoding="cp932")
    auditor = doc.audit()
    faults = [f"ezdxf audit error {e.code}: {e.message}" for e in auditor.errors]
    faults += [f"ezdxf audit repair {e.code}: {e.message}" for e in auditor.fixes]
    return faults


def main(argv):
    use_ezdxf = True
    paths = []
    for a in argv:
        if a == "--no-ezdxf":
            use_ezdxf = False
        else:
            paths.append(a)
    if not paths:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    failed = 0
    for path in paths:
        try:
            faults, header = check_structure(path)
            if use_ezdxf and not faults:
                faults = check_with_ezdxf(path, header)
        except Fault as e:
            faults = [str(e)]
        except Exception as e:  # a reader that gives up is a failure too
            faults = [f"{type(e).__name__}: {e}"]
        if faults:
            failed += 1
            print(f"FAIL {path}")
            for f in faults[:20]:
                print(f"  {f}")
            if len(faults) > 20:
                print(f"  ... and {len(faults) - 20} more")
        else:
            print(f"ok   {path}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
