#!/usr/bin/env python3
"""Checks that every polyline of drawings made from one SIMA file holds as many
vertices as its block had B01 records.

Usage: check_vertices.py SIMA SETTINGS DRAWING.dxf...

The blocks are read from the SIMA file as the conversion follows them: a D00
opens a block that is drawn, an F00 one that is not; a D99 closes it (B01
records after it draw nothing); a B01 whose point number is out of range
(1 to 999,999) is no vertex. With parcel lines off in the settings ([筆界]
有無=0) the drawing holds no polyline. In the drawing, an LWPOLYLINE's
vertices are its 10 codes, and the count after its 90 code must say as much;
a POLYLINE's are its VERTEX entities up to SEQEND.
Exit status 0 when every drawing matches, 1 otherwise.
"""
import sys


def sima_lines(data):
    """The lines as the reader takes them: LF ends a line, a lone CR ends its
    text (the rest up to LF is skipped), Ctrl-Z ends the input."""
    data = data.split(b"\x1a", 1)[0]
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [line.split(b"\r", 1)[0] for line in lines]


def expected_counts(sima):
    counts = []
    drawn, open_block = False, False
    for line in sima_lines(sima):
        fields = line.split(b",")
        code = fields[0]
        if code == b"D00":
            drawn, open_block = True, True
            counts.append(0)
        elif code == b"F00":
            drawn, open_block = False, True
        elif code == b"D99":
            open_block = False
        elif code == b"B01" and drawn and open_block:
            number = int(fields[1].lstrip(b" ")) if len(fields) > 1 else 0
            if 1 <= number <= 999999:
                counts[-1] += 1
    return [c for c in counts if c > 0]


def lines_drawn(settings_path):
    """False when the settings turn parcel lines off ([筆界] 有無=0)."""
    try:
        text = open(settings_path, "rb").read().decode("cp932", errors="replace")
    except OSError:
        return True
    section = None
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].strip()
        elif section == "筆界" and "=" in line:
            key, value = (part.strip() for part in line.split("=", 1))
            if key == "有無":
                if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
                    value = value[1:-1]
                try:
                    return int(value) != 0
                except ValueError:
                    return True
    return True


def drawing_counts(path):
    """Vertex counts of the polylines in the entity section, and faults."""
    data = open(path, "rb").read().split(b"\r\n")
    pairs = [(data[i].strip(), data[i + 1]) for i in range(0, len(data) - 1, 2)]
    counts, faults = [], []
    in_entities = False
    kind, declared, vertices = None, None, 0

    def end_entity():
        nonlocal kind
        if kind == "LWPOLYLINE":
            counts.append(vertices)
            if declared != vertices:
                faults.append(f"LWPOLYLINE #{len(counts)} says {declared} vertices and holds {vertices}")
        kind = None

    for code, value in pairs:
        if code == b"2" and value == b"ENTITIES":
            in_entities = True
            continue
        if not in_entities:
            continue
        if code == b"0":
            if kind == "LWPOLYLINE":
                end_entity()
            if value == b"ENDSEC":
                break
            if value == b"LWPOLYLINE":
                kind, declared, vertices = "LWPOLYLINE", None, 0
            elif value == b"POLYLINE":
                kind, vertices = "POLYLINE", 0
            elif value == b"VERTEX" and kind == "POLYLINE":
                vertices += 1
            elif value == b"SEQEND" and kind == "POLYLINE":
                counts.append(vertices)
                kind = None
            elif kind == "POLYLINE":
                faults.append(f"POLYLINE #{len(counts) + 1} is interrupted by {value.decode('latin-1')}")
                kind = None
        elif kind == "LWPOLYLINE":
            if code == b"90":
                declared = int(value)
            elif code == b"10":
                vertices += 1
    return counts, faults


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    sima_path, settings_path, drawings = argv[0], argv[1], argv[2:]
    expected = expected_counts(open(sima_path, "rb").read()) if lines_drawn(settings_path) else []
    failed = 0
    for path in drawings:
        counts, faults = drawing_counts(path)
        if counts != expected:
            faults.append(f"polyline vertices {counts}, blocks' B01 records {expected}")
        if faults:
            failed += 1
            print(f"FAIL {path}")
            for f in faults[:10]:
                print(f"  {f}")
        else:
            print(f"ok   {path}: {len(counts)} polylines")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
