#!/usr/bin/env python3
"""Checks GeoJSON files written by kavrel as a map reader takes them.

Each file must be UTF-8 JSON (RFC 7946): a FeatureCollection of Features whose
geometries are Points, LineStrings (two positions or more), Polygons (one ring,
closed, counter-clockwise, valid for GEOS through Shapely) or null; positions
are longitude, latitude with 9 decimals, within Japan's reach; a point has
number, name, height (a number or null), x and y (texts); a block has key,
name, kind (1 or 2), vertices, area_m2 (a number for kind 1, null for kind 2),
area_text (a text or null) and arcs (from, to, radius).

Usage: check_geojson.py FILE.geojson ...     (exit 1 when a check fails)
"""
import json
import re
import sys

from shapely.geometry import shape

failures = []
counts = {"Point": 0, "LineString": 0, "Polygon": 0, None: 0}
POSITION = re.compile(rb"\[(-?\d+\.\d+),(-?\d+\.\d+)\]")


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def check_position(where, p):
    check(len(p) == 2 and 120 <= p[0] <= 160 and 15 <= p[1] <= 50, f"{where}: position {p}")


def check_feature(where, f):
    if not check(f.get("type") == "Feature" and set(f) == {"type", "geometry", "properties"}, f"{where}: {f}"):
        return
    g, props = f["geometry"], f["properties"]
    kind = g["type"] if g else None
    if not check(kind in counts, f"{where}: geometry {g}"):
        return
    counts[kind] += 1
    if kind == "Point":
        check(set(props) == {"number", "name", "height", "x", "y"}, f"{where}: point properties {props}")
        check(isinstance(props["number"], int) and isinstance(props["name"], str), f"{where}: {props}")
        check(props["height"] is None or number(props["height"]), f"{where}: height {props['height']}")
        check(isinstance(props["x"], str) and isinstance(props["y"], str), f"{where}: x, y {props}")
        check_position(where, g["coordinates"])
        return
    check(set(props) == {"key", "name", "kind", "vertices", "area_m2", "area_text", "arcs"},
          f"{where}: block properties {props}")
    check(props["kind"] in (1, 2), f"{where}: kind {props['kind']}")
    check(number(props["area_m2"]) if props["kind"] == 1 else props["area_m2"] is None,
          f"{where}: area_m2 {props['area_m2']} for kind {props['kind']}")
    check(props["area_text"] is None or isinstance(props["area_text"], str), f"{where}: {props['area_text']}")
    for arc in props["arcs"]:
        check(set(arc) == {"from", "to", "radius"} and number(arc["radius"]), f"{where}: arc {arc}")
    if kind == "LineString":
        check(len(g["coordinates"]) >= 2, f"{where}: a line of {len(g['coordinates'])} positions")
        for p in g["coordinates"]:
            check_position(where, p)
    elif kind == "Polygon":
        check(props["kind"] == 1, f"{where}: a polygon of kind {props['kind']}")
        rings = g["coordinates"]
        check(len(rings) == 1 and len(rings[0]) >= 4 and rings[0][0] == rings[0][-1], f"{where}: ring {rings}")
        for p in rings[0]:
            check_position(where, p)
        polygon = shape(g)
        check(polygon.is_valid, f"{where}: not a valid polygon")
        check(polygon.exterior.is_ccw, f"{where}: ring not counter-clockwise")


for path in sys.argv[1:]:
    data = open(path, "rb").read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        failures.append(f"{path}: not UTF-8: {e}")
        continue
    check(not text.startswith("\ufeff"), f"{path}: a byte-order mark")
    # Every position is written with 9 decimals.
    for m in POSITION.finditer(data):
        for part in m.groups():
            if not check(len(part.split(b".")[1]) == 9, f"{path}: {m.group(0)!r} not at 9 decimals"):
                break
    doc = json.loads(text)
    if not check(doc.get("type") == "FeatureCollection" and set(doc) == {"type", "features"}, f"{path}: {list(doc)}"):
        continue
    for i, f in enumerate(doc["features"]):
        check_feature(f"{path} feature {i}", f)

for f in failures[:40]:
    print("FAIL", f)
print(f"check_geojson: {len(sys.argv) - 1} files, {counts['Point']} points, {counts['Polygon']} polygons, "
      f"{counts['LineString']} lines, {counts[None]} without geometry: "
      f"{'all as they should be' if not failures else f'{len(failures)} failures'}")
sys.exit(1 if failures else 0)
