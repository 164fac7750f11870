#!/usr/bin/python3
"""Builds the help document Kavrel.PDF from docs/help/Kavrel.md.

Runs the given `kavrel` over the bundled example and over docs/help/codes.sim
(one data problem per list code), renders the example drawing with ezdxf's
drawing add-on, cuts the window picture docs/window.png into its control
groups, fills the placeholders of the Markdown text with what the runs wrote,
and turns the result into a PDF with WeasyPrint and the IPA fonts. Every
input comes from the repository and Debian's packages; nothing is fetched.

Usage: docs/help/build.py --kavrel BUILD/src/kavrel --version X.Y.Z --out DIR/Kavrel.PDF
The pictures and the HTML are left in DIR/help-work/ for inspection.
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The window picture: the frame Wine draws around the 627 x 529 client area.
FRAME_LEFT, FRAME_TOP = 3, 22
# Control groups of the window in client pixels (left, top, width, height),
# each a picture of its own in the document, showing that group alone: a
# group that holds another (地番 holds 筆, 筆界点 holds 点名称 and Ｚ座標値) is
# cut above it, and what another group puts into the rectangle is painted
# over with the window's face (MASKS, client pixels).
GROUPS = {
    "window-top.png": (0, 0, 627, 54),
    "window-lot.png": (8, 56, 161, 108),
    "window-parcel.png": (16, 168, 145, 89),
    "window-point.png": (176, 56, 177, 86),
    "window-name.png": (184, 144, 161, 161),
    "window-z.png": (184, 312, 161, 161),
    "window-transform.png": (360, 56, 257, 185),
    "window-inunit.png": (360, 248, 113, 41),
    "window-outunit.png": (480, 248, 113, 41),
    "window-area.png": (360, 296, 257, 185),
    "window-map.png": (8, 272, 161, 89),
    "window-output.png": (0, 462, 627, 67),
}
MASKS = {
    # 参照 stands on the frame of 面積値; the groups' bottoms above the output row.
    "window-area.png": [(566, 462, 45, 29)],
    "window-output.png": [(0, 459, 567, 27), (611, 459, 16, 27)],
}
# Fonts: IPA Gothic (fixed pitch: a Japanese character is two columns wide,
# as the area table counts it) and IPA P Gothic for the running text.
IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
# The width of the area table's landscape page between its margins (A4:
# 297 mm less 2 x 16 mm), in points.
AREA_PAGE_WIDTH_PT = (297 - 2 * 16) / 25.4 * 72


def run_kavrel(kavrel, sima, out_dxf, settings):
    os.makedirs(os.path.dirname(out_dxf), exist_ok=True)
    r = subprocess.run([kavrel, "convert", sima, "-o", out_dxf, "--settings", settings],
                       capture_output=True)
    if r.returncode != 0:
        sys.exit(f"build.py: kavrel failed on {sima}: {r.stderr.decode('utf-8', 'replace')}")


def read_cp932(path):
    with open(path, "rb") as f:
        return f.read().decode("cp932")


# Where the overview picture numbers the groups (client pixels), in the order
# of the overview's table.
MARKERS = [(137, 30), (152, 64), (146, 176), (338, 64), (330, 152), (330, 320),
           (452, 64), (458, 256), (578, 256), (452, 304), (20, 470), (120, 280)]


def crop_window(window_png, work):
    from PIL import Image, ImageDraw, ImageFont
    im = Image.open(window_png).convert("RGB")
    overview = im.resize((im.width * 2, im.height * 2), Image.LANCZOS)
    draw = ImageDraw.Draw(overview)
    font = ImageFont.truetype(IPA_GOTHIC, 20)
    for n, (x, y) in enumerate(MARKERS, 1):
        cx, cy = 2 * (FRAME_LEFT + x), 2 * (FRAME_TOP + y)
        draw.ellipse((cx - 14, cy - 14, cx + 14, cy + 14), fill=(200, 30, 30), outline=(255, 255, 255), width=2)
        draw.text((cx, cy), str(n), fill=(255, 255, 255), font=font, anchor="mm")
    overview.save(os.path.join(work, "window.png"))
    face = im.getpixel((FRAME_LEFT + 2, FRAME_TOP + 60))  # the window's face beside 地番
    for name, (l, t, w, h) in GROUPS.items():
        m = 3  # a little of the surroundings, so the frame of the group shows
        box = (max(0, FRAME_LEFT + l - m), max(0, FRAME_TOP + t - m),
               min(im.width, FRAME_LEFT + l + w + m), min(im.height, FRAME_TOP + t + h + m))
        masked = im.copy()
        for ml, mt, mw, mh in MASKS.get(name, []):
            ImageDraw.Draw(masked).rectangle(
                (FRAME_LEFT + ml, FRAME_TOP + mt, FRAME_LEFT + ml + mw - 1, FRAME_TOP + mt + mh - 1), fill=face)
        part = masked.crop(box)
        part = part.resize((part.width * 2, part.height * 2), Image.NEAREST)
        part.save(os.path.join(work, name))


def render_drawing(dxf, png):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import ezdxf
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    from ezdxf.tools import fonts

    # The drawing's text styles name no font file; draw them with IPA Gothic,
    # which ezdxf's font cache does not list, measured like its default font.
    fonts.load()
    fonts.font_face_cache["ipag.ttf"] = fonts.FontFace("ipag.ttf", "IPAGothic")
    fonts.font_measurement_cache["ipag.ttf"] = fonts.font_measurement_cache.get(
        "dejavusans.ttf", fonts.FontMeasurements(0.0, 0.729, 0.547, 0.208))
    from matplotlib import font_manager
    font_manager.fontManager.addfont(IPA_GOTHIC)

    doc = ezdxf.readfile(dxf)
    for style in doc.styles:
        style.dxf.font = "ipag.ttf"
    msp = doc.modelspace()
    # The drawing's layers are not in its layer table (the CAD link makes
    # them); printed here in black on white.
    for name in sorted({e.dxf.layer for e in msp}):
        if name not in doc.layers:
            doc.layers.add(name, color=7)
    fig = plt.figure(figsize=(8, 5.8))
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(doc)
    ctx.set_current_layout(msp)
    props = LayoutProperties.from_layout(msp)
    props.set_colors("#ffffff")
    Frontend(ctx, MatplotlibBackend(ax)).draw_layout(msp, finalize=True, layout_properties=props)
    fig.savefig(png, dpi=200, facecolor="white")
    plt.close(fig)
    from PIL import Image
    Image.open(png).convert("RGB").save(png)  # opaque: no soft mask in the PDF


def area_section(table, key):
    """The section of lot `key` of an area table, from its title to the next title."""
    lines = table.split("\r\n")
    out, inside = [], False
    for line in lines:
        if line.startswith("地番   [ "):
            if inside:
                break
            inside = line == f"地番   [ {key} ]"
        if inside:
            out.append(line)
    if not out:
        sys.exit(f"build.py: the example's area table has no lot {key}")
    # As large as a landscape A4 page lets its longest line be (a column is
    # half an em of the fixed-pitch font; the table counts a Japanese
    # character as two), at most 9 points.
    columns = max(len(line.encode("cp932")) for line in out)
    size = min(9.0, (AREA_PAGE_WIDTH_PT - 16) / (columns * 0.5))
    return (f'<pre style="font-size: {size:.2f}pt">' + html.escape("\n".join(out)) + "</pre>")


def list_example(code, lists, sima_lines):
    """The list lines of `code` with the SIMA lines they name, as HTML."""
    rows = []
    for list_name, text in lists:
        for line in text.split("\r\n"):
            if line.split(",", 1)[0] == code:
                n = int(line.split(",")[1])
                rows.append((n, sima_lines[n - 1], list_name, line))
    if not rows:
        sys.exit(f"build.py: docs/help/codes.sim earns no {code}")
    parts = ['<div class="example"><p class="example-head">例</p><table class="example-table">']
    for n, sima, list_name, line in rows:
        parts.append(f"<tr><th>SIMAファイル {n}行目</th><td><code>{html.escape(sima)}</code></td></tr>")
        parts.append(f"<tr><th>{list_name}の行</th><td><code>{html.escape(line)}</code></td></tr>")
    parts.append("</table></div>")
    return "".join(parts)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kavrel", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    import markdown
    from weasyprint import HTML

    out = os.path.abspath(args.out)
    work = os.path.join(os.path.dirname(out), "help-work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # The example as the documents show it: its settings, areas shown.
    run_kavrel(args.kavrel, os.path.join(ROOT, "examples", "sample.sim"),
               os.path.join(work, "example", "sample.dxf"), os.path.join(ROOT, "examples", "sample.ini"))
    render_drawing(os.path.join(work, "example", "sample.dxf"), os.path.join(work, "example.png"))
    table = read_cp932(os.path.join(work, "example", "sample面計表.txt"))

    run_kavrel(args.kavrel, os.path.join(HERE, "codes.sim"),
               os.path.join(work, "codes", "codes.dxf"), os.path.join(ROOT, "examples", "sample.ini"))
    sima_lines = read_cp932(os.path.join(HERE, "codes.sim")).split("\r\n")
    lists = [("エラーリスト", read_cp932(os.path.join(work, "codes", "codes.err"))),
             ("警告リスト", read_cp932(os.path.join(work, "codes", "codes.war")))]

    crop_window(os.path.join(ROOT, "docs", "window.png"), work)

    with open(os.path.join(HERE, "Kavrel.md"), encoding="utf-8") as f:
        text = f.read()
    text = text.replace("{{version}}", args.version)
    text = re.sub(r"\{\{area_table:([^}]+)\}\}", lambda m: area_section(table, m.group(1)), text)
    text = re.sub(r"\{\{list:(\d+)\}\}", lambda m: list_example(m.group(1), lists, sima_lines), text)
    left = re.findall(r"\{\{[^}]*\}\}", text)
    if left:
        sys.exit(f"build.py: placeholders left unfilled: {left}")

    md = markdown.Markdown(extensions=["extra", "toc"],
                           extension_configs={"toc": {"toc_depth": "1-2", "title": ""}})
    body = md.convert(text)
    with open(os.path.join(HERE, "style.css"), encoding="utf-8") as f:
        css = f.read()
    page = (f'<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8">'
            f"<title>Kavrel 操作説明書 {args.version}</title><style>{css}</style></head>"
            f"<body>{body}</body></html>")
    with open(os.path.join(work, "Kavrel.html"), "w", encoding="utf-8") as f:
        f.write(page)
    HTML(string=page, base_url=work + "/").write_pdf(out)
    print(f"build.py: {out}")


if __name__ == "__main__":
    main()
