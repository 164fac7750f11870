#!/usr/bin/python3
"""The GeoJSON file a user would otherwise script, for the benchmark: reads a
SIMA file, turns the plane rectangular coordinates (JGD2011, zone N) into
longitude and latitude with pyproj, and writes with json a Point per boundary
point (number, name, height, X and Y as written) and a Polygon (a closed
parcel, its ring closed) or a LineString (an open line) per block (key, name,
kind, vertex count), its arc sides drawn by points no farther than 0.9 mm
from the arc, as Kavrel draws them. Areas and the orientation of rings are
left out: less than Kavrel writes. Prints the number of features written.

    /usr/bin/python3 bench/geojson_pyproj.py IN.sim ZONE OUT.geojson

Written for Debian's python3-pyproj (3.4). Survey axes: X north, Y east; a
positive radius turns counter-clockwise (seen north up), as a DXF bulge does.
"""
import json
import math
import sys

from pyproj import Transformer

TOLERANCE = 0.0009


def arc_points(a, b, radius):
    """The (east, north) points strictly between a and b along the arc."""
    r = abs(radius)
    chord = math.dist(a, b)
    if r == 0 or chord == 0:
        return []
    half = math.asin(min(chord / (2 * r), 1.0))
    steps = math.ceil(2 * half / (2 * math.acos(max(-1.0, 1 - TOLERANCE / r))))
    if steps <= 1:
        return []
    side = 1 if radius > 0 else -1
    to_centre = r * math.cos(half) / chord
    cx = (a[0] + b[0]) / 2 - side * (b[1] - a[1]) * to_centre
    cy = (a[1] + b[1]) / 2 + side * (b[0] - a[0]) * to_centre
    start = math.atan2(a[1] - cy, a[0] - cx)
    step = side * 2 * half / steps
    return [(cx + r * math.cos(start + k * step), cy + r * math.sin(start + k * step)) for k in range(1, steps)]


def main(sima_path, zone, out_path):
    points = []  # (number, name, height, x text, y text)
    plane = {}  # number -> (east, north)
    blocks = []  # (key, name, kind, vertex count, [(east, north), ...])
    block = None
    radius = None
    with open(sima_path, encoding="cp932", errors="replace") as sima:
        for line in sima:
            fields = line.rstrip("\r\n").split(",")
            record = fields[0]
            if record == "A01" and len(fields) >= 5:
                height = fields[5].strip() if len(fields) > 5 else ""
                points.append((int(fields[1]), fields[2].strip(), height, fields[3].strip(), fields[4].strip()))
                plane[int(fields[1])] = (float(fields[4]), float(fields[3]))
            elif record == "D00":
                block = [int(fields[1]), fields[2].strip(), 1 if fields[3].strip() == "1" else 2, 0, []]
                blocks.append(block)
                radius = None
            elif record == "C01" and block is not None:
                radius = float(fields[2])
            elif record == "B01" and block is not None:
                block[3] += 1
                p = plane.get(int(fields[1]))
                if p is not None:
                    if radius is not None and block[4]:
                        block[4].extend(arc_points(block[4][-1], p, radius))
                    block[4].append(p)
                radius = None
            elif record == "D99":
                if block is not None and radius is not None and block[2] == 1 and block[4]:
                    block[4].extend(arc_points(block[4][-1], block[4][0], radius))
                block = None
    # One call for every position: pyproj at its fastest.
    transformer = Transformer.from_crs(f"EPSG:{6668 + zone}", "EPSG:6668")
    norths = [p[1] for _, _, _, _, shape in blocks for p in shape]
    easts = [p[0] for _, _, _, _, shape in blocks for p in shape]
    lats, lons = transformer.transform([float(p[3]) for p in points] + norths, [float(p[4]) for p in points] + easts)
    positions = [[round(lon, 9), round(lat, 9)] for lat, lon in zip(lats, lons)]
    features = []
    for (number, name, height, x, y), position in zip(points, positions):
        try:
            h = float(height)
        except ValueError:
            h = None
        features.append({"type": "Feature", "geometry": {"type": "Point", "coordinates": position},
                         "properties": {"number": number, "name": name, "height": h, "x": x, "y": y}})
    at = len(points)
    for key, name, kind, count, shape in blocks:
        ring = positions[at:at + len(shape)]
        at += len(shape)
        if kind == 1:
            if ring and ring[0] != ring[-1]:
                ring.append(ring[0])
            geometry = {"type": "Polygon", "coordinates": [ring]}
        else:
            geometry = {"type": "LineString", "coordinates": ring}
        features.append({"type": "Feature", "geometry": geometry,
                         "properties": {"key": key, "name": name, "kind": kind, "vertices": count}})
    with open(out_path, "w", encoding="utf-8") as out:
        json.dump({"type": "FeatureCollection", "features": features}, out, ensure_ascii=False)
    print(len(features))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
