#!/usr/bin/env python3
"""Checks of cadlink_test.sh over the stand-in CAD's log and the drivers' reports.

  cadlink_check.py payloads LOG
      every payload: dwData 1, cbData the size of the bytes, one terminating
      zero, the bytes decoding to the logged text in the form the window takes
  cadlink_check.py handoff LOG PATH LAYERS [DXF]
      the hand-off's command strings in order; LAYERS is "name:colour;..." of
      the layers that must be created (the others exist already); with DXF,
      the stand-in's entity counts per layer against a DXF reader's
  cadlink_check.py after_handoff LOG TEXT...
      the payloads after the hand-off's last command are these, in order
      (^C, <CR> and <LF> stand for the control characters)
  cadlink_check.py nothing LOG
      no payload at all
  cadlink_check.py report REPORT KEY=VALUE...
      the driver's report holds these values (KEY+=VALUE: one of the KEY lines)
Prints what failed and exits 1 then.
"""
import sys

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def payloads(log):
    """The logged payloads as (text, unicode, cbData, bytes) after checking each."""
    out = []
    for line in open(log, encoding="utf-8").read().splitlines():
        if not line.startswith("COPYDATA "):
            continue
        head, _, hexbytes = line.rpartition(" bytes=")
        fields = dict(f.split("=", 1) for f in head.split(" ")[1:4])
        data = bytes.fromhex(hexbytes)
        unicode = fields["unicode"] == "1"
        check(fields["dwData"] == "1", f"dwData {fields['dwData']}: {line}")
        check(int(fields["cbData"]) == len(data), f"cbData {fields['cbData']} for {len(data)} bytes")
        zero = b"\0\0" if unicode else b"\0"
        check(data.endswith(zero), f"payload without its terminating zero: {line}")
        body = data[: -len(zero)]
        text = body.decode("utf-16-le" if unicode else "cp932")
        check("\0" not in text, f"a zero inside the payload: {line}")
        units = len(body) // 2 if unicode else len(body)
        check(units <= 255, f"payload over the capacity of 255 units: {line}")
        out.append((text, unicode, int(fields["cbData"]), data))
    return out


def handoff_commands(path, created):
    cmds = ["\x03-LAYER ? *\r\r"]
    for name, colour in created:
        cmds.append(f"\x03-LAYER N {name}\rC\rT\r{colour}\r{name}\r\r")
    cmds += ["\x03_filedia 0\n", f'\x03-INSERT\r"{path}"\rS 1\rR 0\rB 0,0\r0,0\r', "\x03_filedia 1\n",
             "\x03_zoom _e\r"]
    return cmds


def typed(text):
    """A payload text from its visible form, as the stand-in logs it."""
    return text.replace("^C", "\x03").replace("<CR>", "\r").replace("<LF>", "\n")


def dxf_counts(dxf):
    """Entities per layer of the drawing's model space, by ezdxf when it is there."""
    try:
        import ezdxf
    except ImportError:
        ezdxf = None
    counts = {}
    if ezdxf:
        for e in ezdxf.readfile(dxf).modelspace():
            counts[e.dxf.layer] = counts.get(e.dxf.layer, 0) + 1
        return counts
    lines = open(dxf, "rb").read().decode("cp932").replace("\r\n", "\n").split("\n")
    pairs = list(zip(lines[0::2], lines[1::2]))
    section, layer, inside = None, None, False
    for code, value in pairs:
        code = int(code)
        if code == 0:
            if inside:
                counts[layer] = counts.get(layer, 0) + 1
            inside = section == "ENTITIES" and value not in ("VERTEX", "SEQEND", "ENDSEC")
            layer = None
            if value == "ENDSEC":
                section = None
        elif code == 2 and section is None:
            section = value
        elif code == 8 and inside:
            layer = value
    return counts


def main(argv):
    what = argv[1]
    if what == "payloads":
        payloads(argv[2])
    elif what == "nothing":
        got = payloads(argv[2])
        check(not got, f"payloads sent: {[p[0] for p in got]}")
    elif what == "after_handoff":
        got = [p[0] for p in payloads(argv[2])]
        zoom = handoff_commands("", [])[-1]
        rest = got[len(got) - got[::-1].index(zoom):] if zoom in got else None
        want = [typed(t) for t in argv[3:]]
        check(rest == want, "payloads after the hand-off:\n  got  %r\n  want %r" % (rest, want))
    elif what == "handoff":
        log, path, layers = argv[2], argv[3], argv[4]
        created = [tuple(l.split(":", 1)) for l in layers.split(";") if l]
        got = [p[0] for p in payloads(log)]
        want = handoff_commands(path, created)
        check(got[: len(want)] == want, "hand-off commands:\n  got  %r\n  want %r" % (got, want))
        logged = open(log, encoding="utf-8").read().splitlines()
        check(not any(l.startswith("INSERT-FAILED") for l in logged), "the stand-in could not read the drawing")
        inserted = [l for l in logged if l.startswith("INSERT ")]
        check(len(inserted) == 1 and f" at=0,0 " in inserted[0] and "scale=1 rotation=0 base=0,0" in inserted[0],
              f"insertion: {inserted}")
        if len(argv) > 5:
            want_counts = dxf_counts(argv[5])
            got_counts = {}
            for l in logged:
                if l.startswith("INSERT-LAYER "):
                    name, count = l[len("INSERT-LAYER "):].rsplit(" ", 1)
                    got_counts[name] = int(count)
            check(got_counts == want_counts and got_counts, f"entities per layer: {got_counts} != {want_counts}")
            print("cadlink_check: the stand-in loaded", sum(got_counts.values()), "entities:", got_counts)
    elif what == "report":
        lines = [l.split("\t", 1) for l in open(argv[2], encoding="utf-8").read().splitlines() if "\t" in l]
        for want in argv[3:]:
            if "+=" in want:
                key, value = want.split("+=", 1)
                check(any(k == key and v == value for k, v in lines), f"no {key} line {value!r}")
            elif want.startswith("!"):
                key, value = want[1:].split("=", 1)
                check(not any(k == key and v == value for k, v in lines), f"a {key} line {value!r}")
            else:
                key, value = want.split("=", 1)
                found = [v for k, v in lines if k == key]
                check(found and found[-1] == value, f"{key}: {found[-1] if found else None!r}, want {value!r}")
        check(not any(k == "FAIL" for k, _ in lines), "the driver failed: " + "; ".join(v for k, v in lines if k == "FAIL"))
    else:
        raise SystemExit(f"cadlink_check: unknown check {what}")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
