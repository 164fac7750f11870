#!/usr/bin/env python3
"""Checks the tables of drawings made with `kavrel convert --tables`, as the
file holds them and as DXF readers find them.

Usage: check_tables.py [--dxflib READER] [--ogr] [--librecad PDF_DIR]
                       SETTINGS DRAWING.dxf...

What a drawing must declare follows from its settings file: each kind of
entity (points, names, parcel lines, lot numbers, heights) has its switch
([...] 有無), its layer (画層名; layer "0" where the name is left empty) and,
for labels, its text style (スタイル). A layer has the colour the CAD link
gives it (points 0,0,255, names 0,0,128, the others 0,255,0; of kinds that
share a layer, names compared without regard to ASCII case, the last one
switched on), written as the nearest colour index of ezdxf's palette; layer
"0" keeps colour 7. Every layer an entity is on must be declared in that
colour with the line type CONTINUOUS, and every text style a label uses
with the font msgothic.ttc. Checked:
  - in the file: each of the tables' counts and each entry's owner (its
    table's handle, with handles); $EXTMIN and $EXTMAX in a release-12
    header; the flags (70) of every LWPOLYLINE; a header with a VPORT table
    has its active view centred on the extents;
  - by ezdxf: doc.layers, doc.linetypes, doc.styles;
  - with --ogr, by GDAL/OGR (ogrinfo -al): every feature in its layer's
    colour, and a label in the font family its style names, if it names one;
  - with --dxflib, by READER (tests/readers/read_dxflib.cpp): the layers
    with their colours and line types, the line type and the styles with
    their fonts;
  - with --librecad, by LibreCAD: the drawing as dxf2pdf printed it to
    PDF_DIR/<drawing>.pdf shows the colour of every layer that has
    entities (colour 7 aside, which prints black).
Exit status 0 when every drawing passes, 1 otherwise.
"""
import os
import re
import subprocess
import sys

import ezdxf
from ezdxf.colors import aci2rgb

from check_dxf import Fault, read_tags, split_objects

FONT = "msgothic.ttc"

# The kinds of entity in the CAD link's order: settings section, layer name
# at first start, colour, and whether the kind is a label with a style.
KINDS = [
    ("筆界点", "筆界点", (0, 0, 255), False),
    ("筆界点名", "筆界点名", (0, 0, 128), True),
    ("筆界", "筆", (0, 255, 0), False),
    ("地番", "地番", (0, 255, 0), True),
    ("Z値", "Z値", (0, 255, 0), True),
]


def fold(name):
    """A name as the CADs compare names: ASCII letters in upper case."""
    return "".join(c.upper() if "a" <= c <= "z" else c for c in name)


def nearest_aci(rgb):
    return min(range(1, 256), key=lambda i: sum((a - b) ** 2 for a, b in zip(aci2rgb(i), rgb)))


def read_settings(path):
    """The settings as the program reads them: sections and keys without
    regard to ASCII case, blanks around keys and values ignored, one pair of
    matching quotes removed, the first occurrence winning."""
    values = {}
    if path and os.path.exists(path):
        text = open(path, "rb").read().decode("cp932", errors="replace")
        section = None
        for raw in text.splitlines():
            line = raw.strip()
            if line.startswith("[") and "]" in line:
                section = fold(line[1:line.index("]")].strip())
            elif section is not None and "=" in line:
                key, value = (part.strip() for part in line.split("=", 1))
                if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
                    value = value[1:-1]
                values.setdefault((section, fold(key)), value)
    return values


def profile_int(text, default):
    text = text.strip()
    try:
        if text.startswith("$"):
            return int(text[1:], 16)
        if text.lower().startswith("0x"):
            return int(text[2:], 16)
        return int(text)
    except ValueError:
        return default


class Expected:
    """Layers and styles as the settings give them."""

    def __init__(self, settings_path):
        values = read_settings(settings_path)
        self.rows = []  # (switch, layer as drawn, rgb)
        self.styles = set()
        for section, layer, rgb, label in KINDS:
            on = profile_int(values.get((fold(section), "有無"), "1"), 1) != 0
            name = values.get((fold(section), "画層名"), layer)
            self.rows.append((on, name if name else "0", rgb))
            if label:
                # The style's name is trimmed (blanks and control characters).
                style = values.get((fold(section), "スタイル"), "Standard").strip(" \t\r\n\x00")
                if on and style:
                    self.styles.add(fold(style))

    def colour(self, layer):
        """The colour index the layer must have."""
        if fold(layer) == "0":
            return 7
        rgb = None
        for on, name, row_rgb in self.rows:
            if on and fold(name) == fold(layer):
                rgb = row_rgb
        if rgb is None:
            raise Fault(f"entities on layer {layer!r}, which no kind of entity names")
        return nearest_aci(rgb)


def decode(text):
    return text.encode("latin-1").decode("cp932", errors="replace")


def drawn(objects):
    """The layers entities are on, the styles their texts use (decoded), and
    the styles of the texts on each layer."""
    layers, styles, layer_styles = set(), set(), {}
    for o in objects:
        if o.section != "ENTITIES":
            continue
        layers.update(decode(v) for v in o.values(8))
        if o.kind == "TEXT":
            for layer in o.values(8):
                layer_styles.setdefault(decode(layer), set()).update(decode(v) for v in o.values(7))
            styles.update(decode(v) for v in o.values(7))
    return layers, styles, layer_styles


def check_file(path, expected):
    """The raw tags: what the file says, before any reader repairs it."""
    faults = []
    tags = read_tags(path)
    header, objects = split_objects(tags)
    version = header.get("$ACADVER", [(1, "AC1009")])[0][1]
    table, entries = None, []
    for o in objects:
        if o.section != "TABLES":
            continue
        if o.kind == "TABLE":
            table, entries = o, []
        elif o.kind == "ENDTAB":
            name = table.values(2)[0] if table and table.values(2) else "?"
            if name in ("LTYPE", "LAYER", "STYLE", "APPID"):
                count = table.values(70)
                if not count or int(count[0]) != len(entries):
                    faults.append(f"table {name} counts {count} but holds {len(entries)} entries")
                for e in entries:
                    if e.handle is not None and e.values(330) != [table.handle]:
                        faults.append(f"{e} in table {name} #{table.handle} names owner {e.values(330)}")
            table = None
        elif table is not None:
            entries.append(o)
    if version < "AC1012":
        for var in ("$EXTMIN", "$EXTMAX"):
            if var not in header:
                faults.append(f"no {var} in the release-12 header")
    for o in objects:
        if o.kind == "LWPOLYLINE" and not o.values(70):
            faults.append(f"{o} has no flags (70)")
    vports = [o for o in objects if o.kind == "VPORT" and [fold(v) for v in o.values(2)] == ["*ACTIVE"]]
    if vports and "$EXTMIN" in header and "$EXTMAX" in header:
        lo = dict(header["$EXTMIN"])
        hi = dict(header["$EXTMAX"])
        x0, y0, x1, y1 = (float(v) for v in (lo[10], lo[20], hi[10], hi[20]))
        if x0 <= x1 and y0 <= y1:
            for v in vports:
                cx, cy = float(v.values(12)[0]), float(v.values(22)[0])
                if abs(cx - (x0 + x1) / 2) > 0.01 or abs(cy - (y0 + y1) / 2) > 0.01:
                    faults.append(f"{v} centred at ({cx}, {cy}), not on the extents")
    return faults, header, objects


def check_ezdxf(path, expected, layers, styles):
    faults = []
    doc = ezdxf.readfile(path)
    if "CONTINUOUS" not in doc.linetypes:
        faults.append("ezdxf finds no line type CONTINUOUS")
    for name in sorted(layers):
        if name not in doc.layers:
            faults.append(f"ezdxf finds no layer {name!r}")
            continue
        layer = doc.layers.get(name)
        want = expected.colour(name)
        if layer.dxf.color != want:
            faults.append(f"ezdxf: layer {name!r} has colour {layer.dxf.color}, not {want}")
        if fold(layer.dxf.linetype) != "CONTINUOUS":
            faults.append(f"ezdxf: layer {name!r} has line type {layer.dxf.linetype!r}")
    for name in sorted(styles):
        if fold(name) not in expected.styles:
            faults.append(f"texts in style {name!r}, which no label kind names")
        if name not in doc.styles:
            faults.append(f"ezdxf finds no text style {name!r}")
        elif doc.styles.get(name).dxf.font != FONT:
            faults.append(f"ezdxf: style {name!r} has font {doc.styles.get(name).dxf.font!r}")
    families = {}
    for style in doc.styles:
        family = style.get_extended_font_data()[0]
        if family:
            families[fold(style.dxf.name)] = family
    return faults, families


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def check_ogr(path, expected, layer_styles, families):
    faults = []
    run = subprocess.run(["ogrinfo", "-al", "-q", path], capture_output=True)
    out = run.stdout.decode("utf-8", errors="replace")
    if run.returncode != 0 or "ERROR" in out + run.stderr.decode("utf-8", errors="replace"):
        return [f"ogrinfo failed: {run.stderr.decode('utf-8', errors='replace')[:200]}"]
    layer = None
    seen = 0
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Layer (String) = "):
            layer = line[len("Layer (String) = "):]
        elif line.startswith("Style = ") and layer is not None:
            seen += 1
            colour = re.search(r"c:#([0-9a-fA-F]{6})", line)
            rgb = tuple(int(colour.group(1)[i:i + 2], 16) for i in (0, 2, 4)) if colour else None
            index = expected.colour(layer)
            want = aci2rgb(index)
            # Colour 7 is white on a dark background, black on paper: either will do.
            if rgb is None or not (close(rgb, want, 8) or (index == 7 and rgb == (0, 0, 0))):
                faults.append(f"GDAL: a feature of layer {layer!r} in colour {rgb}, not {want}")
            font = re.search(r'LABEL\(f:"([^"]*)"', line)
            on_layer = layer_styles.get(layer, set())
            if font and len(on_layer) == 1:
                family = families.get(fold(next(iter(on_layer))))
                if family and font.group(1) != family:
                    faults.append(f"GDAL: a label of layer {layer!r} in font {font.group(1)!r}, not {family!r}")
            layer = None
    if seen == 0:
        faults.append("GDAL read no feature")
    return faults[:5]


def check_dxflib(reader, path, expected, layers, styles):
    faults = []
    run = subprocess.run([reader, path], capture_output=True)
    if run.returncode != 0:
        return [f"dxflib: {run.stderr.decode('utf-8', errors='replace').strip()}"]
    found_layers, found_styles, line_types = {}, {}, set()
    for line in run.stdout.decode("cp932", errors="replace").splitlines():
        fields = line.split("\t")
        if fields[0] == "LAYER":
            found_layers[fold(fields[1])] = (int(fields[2]), fields[3])
        elif fields[0] == "STYLE":
            found_styles[fold(fields[1])] = fields[2]
        elif fields[0] == "LTYPE":
            line_types.add(fold(fields[1]))
    if "CONTINUOUS" not in line_types:
        faults.append("dxflib finds no line type CONTINUOUS")
    for name in sorted(layers):
        if fold(name) not in found_layers:
            faults.append(f"dxflib finds no layer {name!r}")
            continue
        colour, line_type = found_layers[fold(name)]
        if colour != expected.colour(name) or fold(line_type) != "CONTINUOUS":
            faults.append(f"dxflib: layer {name!r} in colour {colour}, line type {line_type!r}")
    for name in sorted(styles):
        if found_styles.get(fold(name)) != FONT:
            faults.append(f"dxflib: style {name!r} with font {found_styles.get(fold(name))!r}")
    return faults


def page_colours(pdf):
    """The colours of the pixels of the PDF's first page, drawn without smoothing."""
    stem = pdf[:-4] + "-page"
    subprocess.run(["pdftoppm", "-r", str(DPI), "-aa", "no", "-aaVector", "no", "-singlefile", pdf, stem],
                   check=True)
    data = open(stem + ".ppm", "rb").read()
    parts = data.split(maxsplit=4)  # P6, width, height, maxval, pixels
    pixels = parts[4]
    return set(zip(pixels[0::3], pixels[1::3], pixels[2::3]))


DPI = 100  # an A4 page is some 800 pixels wide


def printed_layers(objects, header):
    """The layers with an entity big enough to leave a pixel on the page:
    a line, or a text (its height) or a circle (its diameter) at least 1/400
    of the drawing's extents."""
    lo, hi = dict(header.get("$EXTMIN", [])), dict(header.get("$EXTMAX", []))
    try:
        size = max(float(hi[10]) - float(lo[10]), float(hi[20]) - float(lo[20]))
    except (KeyError, ValueError):
        size = 0
    layers = set()
    for o in objects:
        if o.section != "ENTITIES" or o.kind in ("VERTEX", "SEQEND"):
            continue
        sizes = [float(v) * (2 if o.kind == "CIRCLE" else 1) for v in o.values(40)]
        if o.kind not in ("TEXT", "CIRCLE") or size <= 0 or (sizes and sizes[0] * 400 >= size):
            layers.update(decode(v) for v in o.values(8))
    return layers


def check_librecad(pdf_dir, path, expected, layers):
    pdf = os.path.join(pdf_dir, os.path.basename(path)[:-4] + ".pdf")
    if not os.path.exists(pdf):
        return [f"LibreCAD printed no {os.path.basename(pdf)}"]
    colours = page_colours(pdf)
    faults = []
    for name in sorted(layers):
        index = expected.colour(name)
        if index == 7:
            continue
        want = aci2rgb(index)
        if not any(close(c, want, 32) for c in colours):
            faults.append(f"LibreCAD drew nothing in the colour {want} of layer {name!r}")
    return faults


def main(argv):
    reader = pdf_dir = None
    ogr = False
    args = []
    it = iter(argv)
    for a in it:
        if a == "--dxflib":
            reader = next(it)
        elif a == "--librecad":
            pdf_dir = next(it)
        elif a == "--ogr":
            ogr = True
        else:
            args.append(a)
    if len(args) < 2:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    expected = Expected(args[0])
    failed = 0
    for path in args[1:]:
        try:
            faults, header, objects = check_file(path, expected)
            layers, styles, layer_styles = drawn(objects)
            more, families = check_ezdxf(path, expected, layers, styles)
            faults += more
            if ogr:
                faults += check_ogr(path, expected, layer_styles, families)
            if reader:
                faults += check_dxflib(reader, path, expected, layers, styles)
            if pdf_dir:
                faults += check_librecad(pdf_dir, path, expected, printed_layers(objects, header))
        except Fault as e:
            faults = [str(e)]
        except Exception as e:  # a reader that gives up is a failure too
            faults = [f"{type(e).__name__}: {e}"]
        if faults:
            failed += 1
            print(f"FAIL {path}")
            for f in faults[:20]:
                print(f"  {f}")
        else:
            print(f"ok   {path} ({len(layers)} layers, {len(styles)} styles)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
