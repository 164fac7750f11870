#!/usr/bin/python3
"""Checks the help document Kavrel.PDF as a reader meets it.

- The IPA fonts are embedded (pdffonts).
- Every control group of the window has a heading with the group's name,
  and its page shows its picture; so do the overview of the window and the
  page with the example drawing. (Small groups share a page.)
- Every code the conversion reports into the lists (found in the sources)
  has a heading of its own; the codes share pages.
- No near-empty page: each page but the cover holds a picture or a fair
  amount of text; the table of contents fits on one page.
- A picture is visible: the page rendered by pdftoppm at the picture's own
  resolution holds the picture (extracted by pdfimages) at some place (a
  normalised correlation above 0.6; a picture is found at 0.75 to 0.97, a
  page without it gives 0.2 to 0.4), and the picture is not blank.

Usage: check_help.py KAVREL_PDF REPOSITORY_ROOT
"""
import atexit
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

pdf, root = sys.argv[1:3]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


# Fonts: every font is an embedded IPA font.
fonts = run("pdffonts", pdf).splitlines()[2:]
check(fonts, "no fonts in the PDF")
for line in fonts:
    cols = line.split()
    check("IPA" in cols[0] and cols[-5] == "yes", f"font not an embedded IPA font: {line}")

pages = int(re.search(r"^Pages:\s+(\d+)", run("pdfinfo", pdf), re.M).group(1))
texts = [run("pdftotext", "-layout", "-f", str(p), "-l", str(p), pdf, "-") for p in range(1, pages + 1)]


def page_of(heading):
    """The page (1-based) with a line that is exactly `heading`, or 0."""
    for n, text in enumerate(texts, 1):
        if any(line.strip() == heading for line in text.splitlines()):
            return n
    return 0


groups = ["上段", "地番（画地名）", "筆（画地）", "筆界点", "筆界（画地）点名称", "Ｚ座標値", "座標変換系",
          "入力単位", "作図単位", "面積値", "出力ファイル名と状態表示", "GIS用ファイル"]
group_pages = {g: page_of("画面：" + g) for g in groups}
for g, p in group_pages.items():
    check(p > 0, f"no page headed 画面：{g}")

# The codes the conversion reports: the one enumeration of the list codes.
header = open(os.path.join(root, "src", "output", "Records.h"), encoding="utf-8").read()
table = re.search(r"enum class Diagnostic\b[^{]*\{(.*?)\};", header, re.S)
codes = set(re.findall(r"\b\w+ = (\d{4}),", table.group(1))) if table else set()
check(len(codes) >= 10, f"too few codes found in the sources: {sorted(codes)}")
code_pages = {}
for code in sorted(codes):
    p = 0
    for n, text in enumerate(texts, 1):
        if any(re.fullmatch(rf"(エラー|警告) {code}：\S+", line.strip()) for line in text.splitlines()):
            p = n
            break
    code_pages[code] = p
    check(p > 0, f"no page headed with the list code {code}")
found = [p for p in code_pages.values() if p]
check(len(set(found)) < len(found), f"every list code has a page of its own (near-empty pages): {code_pages}")
check(not set(found) & set(group_pages.values()), "a list code shares a page with a control group")

# The table of contents on one page: its page names the last chapter.
toc = page_of("目次")
check(toc > 0 and "設定ファイルの場所" in texts[toc - 1], "the table of contents does not fit on its page")

# Pictures: which pages hold which, and their resolution.
listing = run("pdfimages", "-list", pdf).splitlines()[2:]
images = []  # (page, index, x-ppi)
for line in listing:
    cols = line.split()
    if cols[2] == "image":
        images.append((int(cols[0]), int(cols[1]), int(cols[12])))
picture_pages = [page_of("Kavrelでできること"), page_of("画面の説明")] + list(group_pages.values())

work = tempfile.mkdtemp(prefix="kavrel-help-check.")
atexit.register(shutil.rmtree, work, ignore_errors=True)
run("pdfimages", "-png", "-p", pdf, os.path.join(work, "img"))


BLOCK = 4


def blocks(a, k):
    h, w = (a.shape[0] // k) * k, (a.shape[1] // k) * k
    return a[:h, :w].reshape(h // k, k, w // k, k).mean(axis=(1, 3))


def best_match(page, picture):
    """The highest normalised correlation of `picture` with the places of
    `page` (both grey, in blocks of BLOCK x BLOCK pixels), over every place, by FFT."""
    P, T = blocks(page, BLOCK), blocks(picture, BLOCK)
    th, tw = T.shape
    if th > P.shape[0] or tw > P.shape[1] or th < 4 or tw < 4:
        return 0.0
    T = T - T.mean()
    if not T.any():
        return 0.0
    shape = (P.shape[0] + th, P.shape[1] + tw)
    corr = np.fft.irfft2(np.fft.rfft2(P, shape) * np.conj(np.fft.rfft2(T, shape)), shape)
    corr = corr[: P.shape[0] - th + 1, : P.shape[1] - tw + 1]

    def window_sums(a):
        c = np.pad(np.cumsum(np.cumsum(a, 0), 1), ((1, 0), (1, 0)))
        return (c[th:, tw:] - c[:-th, tw:] - c[th:, :-tw] + c[:-th, :-tw])[: corr.shape[0], : corr.shape[1]]

    n = th * tw
    var = window_sums(P * P) - window_sums(P) ** 2 / n
    denom = np.sqrt(np.maximum(var, 1e-9) * (T * T).sum())
    return float((corr / denom).max())


for p in picture_pages:
    if not p:
        continue
    on_page = [(i, ppi) for (pg, i, ppi) in images if pg == p]
    check(on_page, f"page {p} ({texts[p - 1].split(chr(10))[0].strip()}) holds no picture")
    for i, ppi in on_page:
        pic_files = glob.glob(os.path.join(work, f"img-{p:03d}-{i:03d}.png"))
        if not pic_files:
            failures.append(f"picture {i} of page {p} cannot be extracted")
            continue
        picture = np.asarray(Image.open(pic_files[0]).convert("L"), dtype=np.float64)
        check(picture.std() > 10, f"picture {i} of page {p} is blank")
        base = os.path.join(work, f"page{p}-{i}")
        run("pdftoppm", "-gray", "-r", str(ppi), "-f", str(p), "-l", str(p), "-singlefile", pdf, base)
        page = np.asarray(Image.open(base + ".pgm"), dtype=np.float64)
        score = best_match(page, picture)
        check(score > 0.6, f"picture {i} of page {p} is not visible on the rendered page (match {score:.2f})")
        print(f"check_help: page {p} picture {i} at {ppi} ppi: match {score:.3f}")

# No near-empty page: a page without a picture holds some lines of text.
with_pictures = {pg for (pg, _, _) in images}
for n, text in enumerate(texts, 1):
    if n == 1 or n in with_pictures:
        continue
    body = re.sub(r"\s+", "", text.replace("Kavrel 操作説明書", ""))
    check(len(body) >= 120, f"page {n} is near-empty ({len(body)} characters): {body[:60]}")

print(f"check_help: {pages} pages; groups on pages {sorted(group_pages.values())}; "
      f"codes {sorted(codes)} on pages {sorted(code_pages.values())}")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
