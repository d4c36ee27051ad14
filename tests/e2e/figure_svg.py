#!/usr/bin/env python3
"""Reads a figure's SVG as XML and prints what it is made of, one fact a line:
the page's size, and the drawn paths by their style: the band, the curve,
the error bars (one subpath each), the points (one zero-length subpath
each, main panel and residual panel), the hollow points, the frames, the
guides; and the glyphs of its text. For the band, the curve and the bars,
"KIND-reach X0 Y0 X1 Y1": the box their coordinates span, cut to the clip
rectangle of the group they are drawn in; and "frame X0 Y0 X1 Y1" of the
main panel."""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
print("root", root.tag.replace(NS, ""))
print("width", root.get("width"))
print("height", root.get("height"))

def style(e):
    return dict(kv.split(":", 1) for kv in (e.get("style") or "").replace(" ", "").split(";") if ":" in kv)

defs = root.find(NS + "defs")
parent = {c: p for p in root.iter() for c in p}
clips = {}
for cp in root.iter(NS + "clipPath"):
    nums = [float(v) for v in re.findall(r"-?[\d.]+", cp.find(NS + "path").get("d"))]
    clips[cp.get("id")] = (min(nums[0::2]), min(nums[1::2]), max(nums[0::2]), max(nums[1::2]))

def reach(e):
    nums = [float(v) for v in re.findall(r"-?[\d.]+", e.get("d", ""))]
    box = [min(nums[0::2]), min(nums[1::2]), max(nums[0::2]), max(nums[1::2])]
    p = parent.get(e)
    while p is not None:
        m = re.match(r"url\(#(.*)\)", p.get("clip-path") or "")
        if m:
            c = clips[m.group(1)]
            box = [max(box[0], c[0]), max(box[1], c[1]), min(box[2], c[2]), min(box[3], c[3])]
        p = parent.get(p)
    return " ".join("%g" % v for v in box)
reaches = {}
drawn = [e for e in root.iter(NS + "path") if defs is None or e not in list(defs.iter(NS + "path"))]
counts = {}
def add(key, n=1):
    counts[key] = counts.get(key, 0) + n
for e in drawn:
    s, d = style(e), e.get("d", "")
    subpaths = len(re.findall(r"M", d))
    if s.get("fill-opacity") == "0.25" and s.get("stroke") in (None, "none"):
        add("band", 1)
        reaches.setdefault("band", reach(e))
    elif s.get("stroke-width") == "1" and s.get("stroke-linecap") == "round":
        add("curve", 1)
        reaches["curve"] = reach(e)
    elif s.get("stroke-width") == "0.6" and s.get("fill") == "none" and "Z" not in d and "C" not in d and all(
            a == c for a, b, c, f in re.findall(r"M ([-\d.]+) ([-\d.]+) L ([-\d.]+) ([-\d.]+)", d)):
        # error bars: one vertical segment each
        add("bars", subpaths)
        reaches["bars"] = reach(e)
    elif s.get("stroke-width") == "2.6":
        # points: a round cap on a segment of no length
        dots = re.findall(r"M ([-\d.]+) ([-\d.]+) L ([-\d.]+) ([-\d.]+)", d)
        if all(a == c and b == f for a, b, c, f in dots):
            add("dot-paths", 1)
            add("dots", len(dots))
    elif s.get("fill") == "rgb(100%,100%,100%)" and "C" in d:
        add("hollow", subpaths)
    elif s.get("stroke") == "rgb(50%,50%,50%)":
        add("guides", subpaths)
    elif s.get("stroke-width") == "0.6" and "Z" in d:
        add("frames", 1)
        if "frame" not in reaches:
            n = [float(v) for v in re.findall(r"-?[\d.]+", d)[:8]]
            reaches["frame"] = " ".join("%g" % v for v in (min(n[0::2]), min(n[1::2]), max(n[0::2]), max(n[1::2])))
for k in sorted(counts):
    print(k, counts[k])
for k in sorted(reaches):
    print(k + ("-reach" if k != "frame" else ""), reaches[k])
print("glyphs", len(list(root.iter(NS + "use"))))
