#!/usr/bin/python3
"""The drawing a user would otherwise script, for the benchmark: reads a SIMA
file and writes, with ezdxf's fast R12 writer, a circle and two texts (name,
height) per boundary point and a polyline (arc sides as bulges) and a text
(the lot number) per block. Prints the number of entities written.

    /usr/bin/python3 bench/ezdxf_r12.py IN.sim OUT.dxf

Written for Debian's python3-ezdxf (0.18). Survey axes: the SIMA X (north)
is the drawing's y, the SIMA Y (east) its x.
"""
import math
import sys

from ezdxf.addons.r12writer import r12writer

CIRCLE_RADIUS = 0.5
NAME_HEIGHT = 1.2
HEIGHT_HEIGHT = 1.5
LOT_HEIGHT = 2.0
OFFSET = 1.0


def bulge(start, end, radius):
    """The bulge of an arc of `radius` from `start` to `end` (negative radius:
    clockwise); 0 when the radius is shorter than half the chord."""
    chord = math.dist(start, end)
    if radius == 0 or chord > 2 * abs(radius):
        return 0.0
    half_angle = math.asin(chord / (2 * abs(radius)))
    return math.copysign(math.tan(half_angle / 2), radius)


def main(sima_path, dxf_path):
    points = {}  # point number -> (x, y)
    entities = 0
    with open(sima_path, encoding="cp932", errors="replace") as sima, \
            open(dxf_path, "w", encoding="cp932", errors="replace") as out, \
            r12writer(out) as dxf:
        vertices = []  # [x, y, bulge] of the block being read
        key = ""
        closed_kind = False
        radius = None
        for line in sima:
            fields = line.rstrip("\r\n").split(",")
            record = fields[0]
            if record == "A01" and len(fields) >= 5:
                name, x, y = fields[2], float(fields[4]), float(fields[3])
                height = fields[5] if len(fields) > 5 else ""
                points[int(fields[1])] = (x, y)
                dxf.add_circle((x, y), CIRCLE_RADIUS, layer="筆界点")
                dxf.add_text(name, (x + OFFSET, y + OFFSET), height=NAME_HEIGHT,
                             layer="筆界点名")
                dxf.add_text(height, (x + OFFSET, y - OFFSET - HEIGHT_HEIGHT),
                             height=HEIGHT_HEIGHT, layer="Z値")
                entities += 3
            elif record == "D00":
                vertices, radius = [], None
                key = fields[2] if len(fields) > 2 else ""
                closed_kind = len(fields) <= 3 or fields[3].strip() != "2"
            elif record == "C01" and len(fields) > 2:
                radius = float(fields[2])
            elif record == "B01":
                point = points.get(int(fields[1]))
                if point is None:
                    continue
                if radius is not None and vertices:
                    vertices[-1][2] = bulge(vertices[-1][:2], point, radius)
                radius = None
                vertices.append([point[0], point[1], 0.0])
            elif record == "D99" and vertices:
                closed = closed_kind and len(vertices) > 2 and vertices[0][:2] == vertices[-1][:2]
                if closed:
                    vertices.pop()
                dxf.add_polyline_2d(vertices, format="xyb", closed=closed, layer="筆")
                cx = sum(v[0] for v in vertices) / len(vertices)
                cy = sum(v[1] for v in vertices) / len(vertices)
                dxf.add_text(key, (cx, cy), height=LOT_HEIGHT, align="MIDDLE_CENTER",
                             layer="地番")
                entities += 2
                vertices = []
    print(f"{entities} entities")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: ezdxf_r12.py IN.sim OUT.dxf")
    main(sys.argv[1], sys.argv[2])
