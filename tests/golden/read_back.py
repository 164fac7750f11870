#!/usr/bin/env python3
"""Reads the expected drawings of the golden cases back with a full DXF reader.

Every expected out.dxf must load with ezdxf in its declared code page and pass
its audit without an error or a repair; the drawing cases are then checked entity by entity
(counts, coordinates, bulges, heights, label texts and positions). The golden
runs keep the program's output byte-identical to these files.

Usage: read_back.py CASES_DIR
"""
import os
import sys

import ezdxf

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def close(a, b, tol=1e-9):
    return abs(a - b) <= tol


def load(cases, case):
    path = os.path.join(cases, case, "expected", "out.dxf")
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors:
        failures.append(f"{case}: audit error {e.code}: {e.message}")
    for e in auditor.fixes:
        failures.append(f"{case}: audit repair {e.code}: {e.message}")
    # Release 12 without groups, R2000 (the templates) with them.
    check(doc.dxfversion in ("AC1009", "AC1015"), f"{case}: version {doc.dxfversion}")
    check(doc.encoding == "cp932", f"{case}: encoding {doc.encoding}")
    return doc.modelspace()


def counts(msp):
    kinds = {}
    for e in msp:
        kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1
    return kinds


def polylines(msp):
    """(closed, [(x, y, z, bulge), ...]) per polyline."""
    out = []
    for p in msp.query("POLYLINE"):
        verts = [(v.dxf.location.x, v.dxf.location.y, v.dxf.location.z, v.dxf.bulge)
                 for v in p.vertices]
        out.append((p.is_closed, verts))
    return out


def lot_labels(msp, layer):
    return [(t.dxf.text, t.dxf.insert.x, t.dxf.insert.y, t.dxf.halign, t.dxf.valign)
            for t in msp.query("TEXT") if t.dxf.layer == layer]


def same_labels(case, got, want):
    check(len(got) == len(want), f"{case}: {len(got)} lot labels, want {len(want)}")
    for g, w in zip(got, want):
        ok = g[0] == w[0] and close(g[1], w[1]) and close(g[2], w[2]) and g[3:] == (1, 2)
        check(ok, f"{case}: lot label {g}, want {w} centred on the middle")


def parcels(cases, case, three_d):
    msp = load(cases, case)
    check(counts(msp) == {"TEXT": 65, "CIRCLE": 29, "POLYLINE": 7}, f"{case}: {counts(msp)}")
    lines = polylines(msp)
    closed = [c for c, _ in lines]
    check(closed == [True] * 5 + [False, True], f"{case}: closed flags {closed}")
    first = lines[0][1]
    want = [(0, 0, 10, 0.26794919), (10, 0, 10.5, 0), (10, 4, 11.25, -0.3510004), (0, 4, 0, 1)]
    check(len(first) == 4, f"{case}: {len(first)} vertices in the first parcel")
    for (x, y, z, b), (wx, wy, wz, wb) in zip(first, want):
        ok = close(x, wx) and close(y, wy) and close(b, wb) and close(z, wz if three_d else 0)
        check(ok, f"{case}: vertex {(x, y, z, b)}, want {(wx, wy, wz, wb)}")
    check([len(v) for _, v in lines] == [4, 7, 9, 6, 3, 3, 2], f"{case}: vertex counts")
    check(close(lines[5][1][-1][3], -0.30561468), f"{case}: bulge of the open line's close")
    layer = "地番"
    same_labels(case, lot_labels(msp, layer),
                [("1-1", 5, 2), ("2-1", 21, 5), ("3", 40.5, 5), ("4+5", 64, 5),
                 ("5", 85, 3), ("道路", 5, 22.5), ("7-2", 25, 5)])
    names = [t.dxf.text for t in msp.query("TEXT") if t.dxf.layer == "筆界点名"]
    check(names[:2] == ["境界１", "境界２"], f"{case}: point names {names[:2]}")


def blocks(cases, case):
    msp = load(cases, case)
    check(counts(msp) == {"TEXT": 11, "CIRCLE": 4, "POLYLINE": 6}, f"{case}: {counts(msp)}")
    lines = polylines(msp)
    check([len(v) for _, v in lines] == [3, 3, 3, 1, 3, 3], f"{case}: vertex counts")
    check([c for c, _ in lines] == [True] * 5 + [False], f"{case}: closed flags")
    # The triangles B and C do not repeat their first vertex: the middle line
    # crosses the edge back to it at 5, so the labels stand at 7.5, inside.
    same_labels(case, lot_labels(msp, "地番"), [("B", 7.5, 2), ("C", 7.5, 2), ("F", 0, 2)])


def labels(cases, case):
    msp = load(cases, case)
    check(counts(msp) == {"TEXT": 7, "CIRCLE": 4}, f"{case}: {counts(msp)}")
    texts = {(t.dxf.layer, t.dxf.text): t for t in msp.query("TEXT")}
    name = texts.get(("点名", "点Ａ"))
    check(name is not None and close(name.dxf.insert.x, 0.5) and name.dxf.halign == 0,
          f"{case}: name label of point 1")
    height = texts.get(("高さ", "12.5m"))
    check(height is not None and close(height.dxf.insert.x, -2) and close(height.dxf.insert.z, 12.5)
          and close(height.dxf.height, 100), f"{case}: height label of point 1")
    circle = next(iter(msp.query("CIRCLE")))
    check(close(circle.dxf.center.z, 0), f"{case}: a height that is no number stays out of the circle")
    same_labels(case, lot_labels(msp, "LOT"), [("1-1", 5, 2)])


def main():
    cases = sys.argv[1]
    for case in sorted(os.listdir(cases)):
        if os.path.exists(os.path.join(cases, case, "expected", "out.dxf")):
            load(cases, case)
    parcels(cases, "parcels_2d", False)
    parcels(cases, "parcels_3d", True)
    blocks(cases, "blocks_2d")
    blocks(cases, "blocks_3d")
    labels(cases, "labels_options")
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
