#!/usr/bin/env python3
"""Turns a terminal capture (tmux capture-pane -p -e) into an SVG picture of the screen.

Standard library only. Reads the capture on standard input, writes the SVG to standard output.
"""
import html
import re
import sys

# The 16 colours of the PC text screen, in ANSI order (0 black, 1 red, ... as terminals number
# them), then their bright forms.
PALETTE = [
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
]
CELL_W, CELL_H, ROWS, COLS = 9, 18, 25, 80
# Character: (x, y, width, height) as fractions of the cell, and the opacity of the foreground.
SHADES = {
    "\u2588": (0, 0, 1, 1, 1.0), "\u2593": (0, 0, 1, 1, 0.75), "\u2592": (0, 0, 1, 1, 0.5),
    "\u2591": (0, 0, 1, 1, 0.25), "\u2580": (0, 0, 1, 0.5, 1.0), "\u2584": (0, 0.5, 1, 0.5, 1.0),
    "\u258c": (0, 0, 0.5, 1, 1.0), "\u2590": (0.5, 0, 0.5, 1, 1.0),
}
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def colour(index):
    if index < 16:
        return PALETTE[index]
    if index < 232:  # 6x6x6 cube
        index -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return "#%02x%02x%02x" % (steps[index // 36], steps[index // 6 % 6], steps[index % 6])
    grey = 8 + (index - 232) * 10
    return "#%02x%02x%02x" % (grey, grey, grey)


def apply_sgr(params, style):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        code = codes[i]
        if code == 0:
            style.update(fg=7, bg=0, bold=False, blink=False, reverse=False)
        elif code == 1:
            style["bold"] = True
        elif code == 5:
            style["blink"] = True
        elif code == 7:
            style["reverse"] = True
        elif code == 22:
            style["bold"] = False
        elif code == 25:
            style["blink"] = False
        elif code == 27:
            style["reverse"] = False
        elif 30 <= code <= 37:
            style["fg"] = code - 30
        elif code == 39:
            style["fg"] = 7
        elif 40 <= code <= 47:
            style["bg"] = code - 40
        elif code == 49:
            style["bg"] = 0
        elif 90 <= code <= 97:
            style["fg"] = code - 90 + 8
        elif 100 <= code <= 107:
            style["bg"] = code - 100 + 8
        elif code in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            style["fg" if code == 38 else "bg"] = codes[i + 2]
            i += 2
        i += 1


def parse(text):
    style = dict(fg=7, bg=0, bold=False, blink=False, reverse=False)
    screen = []
    for line in text.split("\n")[:ROWS]:
        row, pos = [], 0
        for match in SGR.finditer(line):
            row.extend((ch, dict(style)) for ch in line[pos:match.start()])
            apply_sgr(match.group(1), style)
            pos = match.end()
        row.extend((ch, dict(style)) for ch in line[pos:])
        row = row[:COLS]
        row.extend((" ", dict(style)) for _ in range(COLS - len(row)))
        screen.append(row)
    while len(screen) < ROWS:
        screen.append([(" ", dict(style)) for _ in range(COLS)])
    return screen


def to_svg(screen):
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
        'font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" font-size="15">'
        % (COLS * CELL_W, ROWS * CELL_H),
        '<rect width="100%" height="100%" fill="#000000"/>',
    ]
    for r, row in enumerate(screen):
        for c, (ch, st) in enumerate(row):
            fg, bg = st["fg"], st["bg"]
            if st["bold"] and fg < 8:
                fg += 8
            if st["reverse"]:
                fg, bg = bg, fg
            x, y = c * CELL_W, r * CELL_H
            if bg != 0:
                out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                           % (x, y, CELL_W, CELL_H, colour(bg)))
            shade = SHADES.get(ch)
            if shade is not None:
                # Block and shade characters fill their cell, as on the PC screen.
                sx, sy, sw, sh, opacity = shade
                out.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s" '
                           'fill-opacity="%g"/>' % (x + sx * CELL_W, y + sy * CELL_H,
                                                    sw * CELL_W, sh * CELL_H, colour(fg), opacity))
            elif ch.strip():
                out.append('<text x="%d" y="%d" fill="%s">%s</text>'
                           % (x, y + CELL_H - 4, colour(fg), html.escape(ch)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.stdout.write(to_svg(parse(sys.stdin.read())))
