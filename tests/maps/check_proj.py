#!/usr/bin/env python3
"""Kavrel's latitudes and longitudes against PROJ's.

For each of the 19 plane rectangular coordinate systems, a SIMA file of 540
points spread from 300 km south to 300 km north of the zone's origin and up to
150 km east and west of its central meridian, at random millimetres (10,260
points in all), goes through `kavrel convert --geojson --zone N`; PROJ's cs2cs
(EPSG:6668+N to EPSG:6668, JGD2011) transforms the same coordinates. The
difference of each position, turned back into metres on the ellipsoid, must be
under 0.1 mm. The Authority's published example of zone IX (X 11573.375,
Y 22694.980: 36.10404755°, 140.08539843°) is among the points.

Usage: check_proj.py KAVREL WORK_FOLDER     (exit 1 when a check fails)
"""
import json
import math
import os
import random
import subprocess
import sys

kavrel, work = sys.argv[1], sys.argv[2]
A, F = 6378137.0, 1 / 298.257222101
E2 = F * (2 - F)
POINTS = 540
failures = []
worst = (0.0, None)
rng = random.Random(20261217)

for zone in range(1, 20):
    points = [(11573.375, 22694.980)] if zone == 9 else []
    while len(points) < POINTS:
        points.append((rng.randint(-300_000_000, 300_000_000) / 1000, rng.randint(-150_000_000, 150_000_000) / 1000))
    sima = os.path.join(work, f"zone{zone}.sim")
    with open(sima, "wb") as f:
        for i, (x, y) in enumerate(points, 1):
            f.write(f"A01,{i},P{i},{x:.3f},{y:.3f},\r\n".encode())
    out = os.path.join(work, f"zone{zone}.dxf")
    empty = os.path.join(work, "empty.ini")
    open(empty, "w").close()
    subprocess.run([kavrel, "convert", sima, "-o", out, "--settings", empty, "--group-level", "0", "--geojson",
                    "--zone", str(zone)], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(work, f"zone{zone}.geojson"), encoding="utf-8") as f:
        ours = [feature["geometry"]["coordinates"] for feature in json.load(f)["features"]]
    # cs2cs reads northing then easting for these systems, and writes latitude then longitude.
    text = "".join(f"{x:.3f} {y:.3f}\n" for x, y in points)
    proj = subprocess.run(["cs2cs", "-f", "%.12f", f"EPSG:{6668 + zone}", "EPSG:6668"], input=text,
                          capture_output=True, text=True, check=True).stdout.split("\n")
    if len(ours) != len(points):
        failures.append(f"zone {zone}: {len(ours)} points written of {len(points)}")
        continue
    for (x, y), (lon, lat), line in zip(points, ours, proj):
        plat, plon = (float(v) for v in line.split()[:2])
        phi = math.radians(plat)
        w = math.sqrt(1 - E2 * math.sin(phi) ** 2)
        north = math.radians(lat - plat) * A * (1 - E2) / w ** 3  # the meridian's radius of curvature
        east = math.radians(lon - plon) * A / w * math.cos(phi)  # the parallel's
        d = math.hypot(north, east)
        if d > worst[0]:
            worst = (d, f"zone {zone} X {x:.3f} Y {y:.3f}: {lat:.9f} {lon:.9f}, PROJ {plat:.12f} {plon:.12f}")
        if d >= 0.0001:
            failures.append(f"zone {zone} X {x:.3f} Y {y:.3f}: {d * 1000:.3f} mm from PROJ")
    if zone == 9 and ours[0] != [140.085398431, 36.104047553]:
        failures.append(f"the published example of zone IX is written {ours[0]}")

for f in failures[:20]:
    print("FAIL", f)
print(f"check_proj: {19 * POINTS} points in 19 zones; the largest difference from PROJ "
      f"{worst[0] * 1000:.4f} mm ({worst[1]})")
sys.exit(1 if failures else 0)
