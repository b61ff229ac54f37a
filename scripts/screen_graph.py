#!/usr/bin/env python3
"""Walks the game by taps from every starting save in English and German (headless, two at a
time) and writes docs/screen-graph.md from the graphs the walks wrote.

    python3 scripts/screen_graph.py [BUILD_DIR]      (default: build)
"""
import json
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SAVES = ["fresh", "level3", "level20", "nolives", "onelife", "nogold", "gold5000"]
LANGUAGES = ["English", "German"]
# the instant every test starts at, so the graph is the one the tests walk
CLOCK = "2026-12-30T09:00:00Z"


def crawl(binary, work, save, language):
    out = work / f"{save}-{language}"
    cmd = [str(binary), "--headless", "--seed", "1", "--clock", CLOCK, "--data-dir", str(out / "data"),
           "--crawl", str(out / "graph"), "--crawl-save", save, "--language", language]
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return json.loads((out / "graph" / "graph.json").read_text())


def main():
    build = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build"
    binary = build / "app" / "tidewind"
    with tempfile.TemporaryDirectory() as tmp:
        runs = [(s, l) for s in SAVES for l in LANGUAGES]
        with ThreadPoolExecutor(max_workers=2) as pool:
            graphs = list(pool.map(lambda r: crawl(binary, Path(tmp), *r), runs))
    write(dict(zip(runs, graphs)))


def write(graphs):
    lines = [
        "# The screens a player reaches by taps",
        "",
        "Written by `python3 scripts/screen_graph.py` from `tidewind --headless --seed 1 --crawl DIR --crawl-save SAVE"
        " --language LANGUAGE` (the walk the app suite's `ScreenCrawl.*` tests make; each run also writes its own"
        " `graph.json` and `graph.md`). A screen is the game state and the screens shown (the pager named by the page"
        " in view, the live-op host by its event; a level's board and the home by the level); a button is the screen,"
        " the element it sits on and its role, `#n` for the n-th of the same kind. On a level the walk also plays the"
        " board by tapping carriers: `Board.Win` to a win, `Board.Lose` (where the level is not a guided one) until"
        " the conveyor is full. A row of like buttons met again over another screen is tapped by its first only"
        " (\"alike\").",
        "",
        "| save | language | screens | taps | alike | texts read | faults |",
        "|---|---|---|---|---|---|---|",
    ]
    names, taps = set(), 0
    for (save, language), g in graphs.items():
        lines.append(f"| {save} | {language} | {g['screens']} | {g['taps']} | {g.get('alike', 0)} | {g['texts']} |"
                     f" {len(g['faults'])} |")
        names.update(n["name"] for n in g["nodes"])
        taps += g["taps"]
    lines += ["", f"{len(names)} distinct screens over all saves, {taps} taps in all.", ""]

    unplayed = sorted({u for (save, language), g in graphs.items() if language == "English"
                       for u in g.get("unplayed", [])})
    if unplayed:
        lines += ["Boards the walk's simple play did not bring to the end asked within its time (a full conveyor whose blocks can still go home is not lost; one that stays full and still for the walk's ten seconds is worth a look):",
                  ""]
        lines += [f"- {u}" for u in unplayed]
        lines.append("")

    # screen -> button -> target -> (changes, saves), from the English runs
    edges = {}
    for (save, language), g in graphs.items():
        if language != "English":
            continue
        node = {n["id"]: n["name"] for n in g["nodes"]}
        for e in g["edges"]:
            changes = ", ".join(e["changes"]) or "nothing (a documented no-op)"
            key = (node[e["from"]], e["button"], node[e["to"]], changes)
            edges.setdefault(key, set()).add(save)
    lines += ["## Where each tap leads (English runs; the German runs reach the same screens)", ""]
    for screen in sorted({k[0] for k in edges}):
        lines += [f"### {screen}", ""]
        for (src, button, to, changes), saves in sorted(edges.items()):
            if src == screen:
                lines.append(f"- `{button}` → {to} ({changes}; {', '.join(sorted(saves))})")
        lines.append("")
    (ROOT / "docs" / "screen-graph.md").write_text("\n".join(lines))


if __name__ == "__main__":
    main()
