#!/usr/bin/env python3
"""Writes the colour-blind shapes (resources/Sprites/Colors/*.svg), one per colour of Data/Colors.

Every base colour has a shape of its own; the light shade adds a ring badge at the top right and
the dark shade a dot in the middle, so two shades of one colour still read apart. The shapes are
white with a dark edge: the game tints them with the colour, so the edge carries the shape over
blocks of the same colour. Run it after a change and commit what it writes."""
import math
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "resources", "Sprites", "Colors")
INK = "#1B2A41"
EDGE = f'fill="#FFFFFF" stroke="{INK}" stroke-width="7" stroke-linejoin="round"'


def polygon(points):
    return "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in points) + " Z"


def regular(sides, radius=46, turn=-90, cx=64, cy=66):
    return [(cx + radius * math.cos(math.radians(turn + 360 * i / sides)),
             cy + radius * math.sin(math.radians(turn + 360 * i / sides))) for i in range(sides)]


def star(points=5, outer=50, inner=21):
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + 180 * i / points)
        out.append((64 + r * math.cos(a), 66 + r * math.sin(a)))
    return out


def path(d):
    return f'<path d="{d}" {EDGE}/>'


SHAPES = {
    "Red": f'<circle cx="64" cy="64" r="44" {EDGE}/>',
    "Blue": f'<rect x="22" y="22" width="84" height="84" rx="6" {EDGE}/>',
    "Green": path(polygon([(64, 14), (114, 106), (14, 106)])),
    "Yellow": path(polygon(star())),
    "Purple": path(polygon([(64, 10), (112, 64), (64, 118), (16, 64)])),
    "Orange": path(polygon(regular(6, 48, 0, 64, 64))),
    "Brown": path(polygon([(48, 14), (80, 14), (80, 48), (114, 48), (114, 80), (80, 80), (80, 114),
                           (48, 114), (48, 80), (14, 80), (14, 48), (48, 48)])),
    "Pink": path("M64 112 C 20 80, 6 52, 26 30 C 42 14, 60 22, 64 38 C 68 22, 86 14, 102 30 "
                 "C 122 52, 108 80, 64 112 Z"),
    "Cyan": path(polygon(regular(5, 50))),
    "Magenta": path(polygon([(34, 16), (64, 46), (94, 16), (112, 34), (82, 64), (112, 94), (94, 112),
                             (64, 82), (34, 112), (16, 94), (46, 64), (16, 34)])),
    "Grey": path(polygon([(64, 12), (112, 60), (84, 60), (84, 114), (44, 114), (44, 60), (16, 60)])),
    "White": path("M86 16 A 48 48 0 1 0 112 82 A 38 38 0 1 1 86 16 Z"),
    "Black": path(polygon([(18, 16), (110, 16), (72, 64), (110, 112), (18, 112), (56, 64)])),
}

SHADES = {
    "": "",
    "Light": f'<circle cx="106" cy="22" r="14" fill="#FFFFFF" stroke="{INK}" stroke-width="6"/>',
    "Dark": f'<circle cx="64" cy="66" r="11" fill="{INK}"/>',
}


def main():
    os.makedirs(ROOT, exist_ok=True)
    for shade, mark in SHADES.items():
        for color, shape in SHAPES.items():
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">\n'
                   f"{shape}{mark}\n</svg>\n")
            with open(os.path.join(ROOT, f"{shade}{color}.svg"), "w") as f:
                f.write(svg)


if __name__ == "__main__":
    main()
