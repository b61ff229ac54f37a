#!/usr/bin/env python3
"""Writes the end-of-level screen templates (resources/UI/Screens/{Win,Lose,Revive}Monitor.json).

The layouts are authored here, where a tree reads better than in the templates' JSON, with
each reference written from the node that holds it; run it after a change and commit both."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "resources", "UI", "Screens")
INK = [0.106, 0.165, 0.255, 1]
CREAM = [0.992, 0.965, 0.89, 1]
GOLD = [0.957, 0.706, 0, 1]


def rect(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": [0.5, 0.5],
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def node(name, pos=(0, 0), size=(100, 100), comps=(), children=(), full=False, active=True):
    n = {"name": name,
         "transform": rect((0, 0), (0, 0), (0, 0), (1, 1)) if full else rect(pos, size),
         "components": list(comps), "children": list(children)}
    if not active:
        n["active"] = False
    return n


def image(sprite, color=(1, 1, 1, 1), raycast=False, **extra):
    c = {"type": "Image", "sprite": sprite, "color": list(color), "raycastTarget": raycast}
    c.update(extra)
    return c


def text(value, size=60, color=CREAM, bold=True):
    return {"type": "StyledText", "text": value, "fontSize": size, "color": list(color), "horizontalAlignment": 1,
            "raycastTarget": False, "font": "DejaVuSans-Bold" if bold else "DejaVuSans"}


def label(name, value, pos=(0, 0), size=(800, 100), font=60, color=CREAM):
    return node(name, pos, size, [text(value, font, color)])


def button(name, caption, pos, size=(460, 150), sprite="Sprites/Outcome/Button", font=56):
    return node(name, pos, size, [image(sprite, raycast=True), {"type": "Button"}],
                [label("Label", caption, (0, 0), (size[0] - 40, size[1] - 20), font)])


def canvas(order):
    return [{"type": "Canvas", "renderMode": 1, "sortingOrder": order},
            {"type": "CanvasScaler", "uiScaleMode": 1, "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5},
            {"type": "GraphicRaycaster"}]


def row_layout(spacing):
    # rewards side by side, centred, each at its own size
    return {"type": "HorizontalLayoutGroup", "spacing": spacing, "childAlignment": 4, "childControlWidth": False,
            "childControlHeight": False, "childForceExpandWidth": False, "childForceExpandHeight": False}


def ref(path):
    return {"ref": path}


def obj_change(path, active):
    return {"type": "Object", "object": ref(path), "active": active}


def state(role, *changes, parents=()):
    s = {"role": role, "changes": list(changes)}
    if parents:
        s["parents"] = list(parents)
    return s


def stateful(buttons=(), texts=(), images=(), objects=(), containers=(), inner=(), states=()):
    return {"type": "StatefulComponent", "localizeOnEnable": False,
            "buttons": [{"role": r, "button": ref(p)} for r, p in buttons],
            "texts": [{"role": r, "styled": True, "styledText": ref(p), "localize": False} for r, p in texts],
            "images": [{"role": r, "image": ref(p)} for r, p in images],
            "objects": [{"role": r, "object": ref(p)} for r, p in objects],
            "containers": [{"role": r, "container": ref(p)} for r, p in containers],
            "innerComponents": [{"role": r, "view": ref(p)} for r, p in inner],
            "states": list(states)}


def gold_counter(name, pos):
    return node(name, pos, (340, 110), [image("Sprites/Panel"),
                                        stateful(texts=[("Quantity", "Amount")], objects=[("GoldTarget", "Icon")])],
                [node("Icon", (-120, 0), (90, 90), [image("Sprites/Outcome/Gold")]),
                 label("Amount", "0", (40, 0), (220, 90), 56)])


def skeleton(name, duration, events):
    return {"type": "SkeletonGraphic", "animation": name, "duration": duration, "events": events}


def rebase(value, prefix):
    """Every reference below `value`, written from its own node, made a path from the root."""
    if isinstance(value, dict):
        if set(value) == {"ref"} and prefix:
            return {"ref": prefix + "/" + value["ref"] if value["ref"] else prefix}
        return {k: rebase(v, prefix) for k, v in value.items()}
    if isinstance(value, list):
        return [rebase(v, prefix) for v in value]
    return value


def rooted(n, path=""):
    n = dict(n)
    n["components"] = [rebase(c, path) for c in n["components"]]
    n["children"] = [rooted(c, (path + "/" if path else "") + c["name"]) for c in n["children"]]
    return n


def write(name, tree):
    tree = rooted(tree)
    with open(os.path.join(ROOT, name + ".json"), "w") as f:
        json.dump(tree, f, indent=1)
        f.write("\n")


# The item templates of the containers are inactive: only their copies are shown.
def gift_box():
    item = node("Item", (0, 0), (150, 150), [stateful(images=[("Icon", "Icon")], texts=[("Count", "Count")])],
                [node("Icon", (0, 10), (110, 110), [image("Sprites/Outcome/GiftBox")]),
                 label("Count", "", (0, -70), (200, 50), 36)], active=False)
    return node("Gift", (0, 0), (900, 300), [
        stateful(containers=[("Item", "Items")], texts=[("Feature", "Feature"), ("Progress", "Bar/Progress")],
                 objects=[("Fill", "Bar"), ("Skeleton", "Box"), ("Particle", "Sparkle")],
                 images=[("Fill", "Bar/Fill")]),
        {"type": "GiftBoxElement"}], [
        node("Bar", (0, -60), (700, 70), [image("Sprites/BarTrack")], [
            node("Fill", full=True, comps=[image("Sprites/BarFill", imageType=3, fillMethod=0)]),
            label("Progress", "0 %", (0, 0), (300, 60), 44, INK)]),
        node("Box", (0, 60), (160, 160), [image("Sprites/Outcome/GiftBox"), skeleton("open", 0.8, [0.3])]),
        node("Items", (0, 60), (600, 160), [{"type": "ContainerView", "template": ref("Item")}], [item]),
        label("Feature", "", (0, 140), (800, 70), 48),
        node("Sparkle", (0, 60), (240, 240), [image("Sprites/Ring", (1, 0.9, 0.4, 0.8))], active=False)])


def win():
    reward = node("Reward", (0, 0), (220, 220), [stateful(images=[("Item", "Item")], texts=[("Quantity", "Quantity")])],
                  [node("Item", (0, 30), (140, 140), [image("Sprites/Outcome/Gold")]),
                   label("Quantity", "0", (0, -80), (220, 70), 56)], active=False)
    tree = node("WinMonitor", (0, 0), (1080, 1920), canvas(600) + [
        stateful(buttons=[("Continue", "Result/Continue"), ("RV", "Result/RV")],
                 objects=[("WordArt", "WordArt"), ("Top", "Result/WellDone"), ("Result", "Result"),
                          ("Confetti", "Confetti"), ("Progress", "Result/Progress"), ("Reward", "Result/Rewards"),
                          ("Gift", "Result/Progress/Gift")],
                 containers=[("Reward", "Result/Rewards/List")],
                 inner=[("Gold", "Gold"), ("WellDone", "Result/WellDone")],
                 states=[state("Reset", obj_change("Result/RV", False)), state("RV", obj_change("Result/RV", True))]),
        {"type": "WinMonitor"}, {"type": "WinStandartVariant"}], [
        node("Shade", full=True, comps=[image("Sprites/Shade", (1, 1, 1, 0.92), True)]),
        gold_counter("Gold", (330, 860)),
        node("WordArt", (0, 300), (1000, 400), [skeleton("animation", 1.0, [0.25])],
             [label("Caption", "LEVEL COMPLETE!", (0, 0), (1000, 200), 110, GOLD)]),
        node("Confetti", (0, 300), (1000, 600), [], [
            node("C%d" % i, (x, y), (40, 40), [image("Sprites/Ring", c)])
            for i, (x, y, c) in enumerate([(-380, 200, (1, 0.42, 0.42, 1)), (-200, 260, (0.18, 0.77, 0.71, 1)),
                                           (0, 280, (0.96, 0.71, 0, 1)), (200, 250, (1, 0.42, 0.42, 1)),
                                           (380, 190, (0.18, 0.77, 0.71, 1))])]),
        node("Result", (0, 0), (1080, 1920), [], [
            node("WellDone", (0, 560), (900, 160), [
                text("Well done!", 100, GOLD), skeleton("animation", 0.6, [0.2]),
                stateful(states=[state("Skeleton"), state("Text")])]),
            node("Rewards", (0, 220), (900, 300), [image("Sprites/Panel")], [
                label("Title", "Rewards", (0, 110), (600, 70), 52),
                node("List", (0, -20), (700, 220), [row_layout(24), {"type": "ContainerView", "template": ref("Reward")}],
                     [reward])]),
            node("Progress", (0, -160), (940, 320), [image("Sprites/Panel")], [gift_box()]),
            button("Continue", "Continue", (0, -520)),
            node("RV", (0, -700), (460, 130), [image("Sprites/Outcome/ButtonGold", raycast=True), {"type": "Button"}],
                 [label("Label", "x2 Gold", (0, 0), (420, 110), 52, INK)], active=False)])])
    write("WinMonitor", tree)


def lose():
    heart = node("Heart", (0, 0), (110, 110), [
        image("Sprites/Outcome/Heart"),
        stateful(states=[state("Full"), state("Lose"), state("None")])])
    tree = node("LoseMonitor", (0, 0), (1080, 1920), canvas(600) + [
        stateful(buttons=[("TryAgain", "Panel/TryAgain"), ("Close", "Panel/Close")],
                 texts=[("CurrentLevel", "Panel/Level"), ("Reward", "Panel/Missed/Amount")],
                 states=[state("Reset", obj_change("Panel/Hard", False), obj_change("Panel/SuperHard", False)),
                         state("Hard", obj_change("Panel/Hard", True)),
                         state("SuperHard", obj_change("Panel/SuperHard", True))]),
        {"type": "LoseMonitor"}, {"type": "LosePopupVariant"}], [
        node("Shade", full=True, comps=[image("Sprites/Shade", (1, 1, 1, 0.92), True)]),
        node("Panel", (0, 0), (940, 1100), [image("Sprites/Panel")], [
            label("Level", "Level {0}", (0, 420), (800, 110), 84),
            label("Hard", "HARD", (0, 320), (600, 80), 56, (1, 0.42, 0.42, 1)),
            label("SuperHard", "SUPER HARD", (0, 320), (600, 80), 56, (1, 0.42, 0.42, 1)),
            label("Lost", "Level failed", (0, 180), (800, 100), 70),
            node("Missed", (0, -20), (600, 160), [], [
                node("Icon", (-120, 0), (130, 130), [image("Sprites/Outcome/Gold")]),
                label("Amount", "0", (80, 0), (260, 120), 80, GOLD)]),
            button("TryAgain", "Try again", (0, -300), (560, 160)),
            node("Close", (400, 480), (110, 110), [image("Sprites/Close", raycast=True), {"type": "Button"}])])])
    write("LoseMonitor", tree)


def revive():
    def reason_view():
        return node("Reason", (0, 0), (940, 1300), [
            image("Sprites/Panel"),
            stateful(buttons=[("Revive", "Revive"), ("GiveUp", "GiveUp"), ("RV", "RV")],
                     texts=[("Price", "Revive/Price")], inner=[("Gold", "Gold")],
                     states=[state("Reset", obj_change("Truck", False), obj_change("Ice", False), obj_change("RV", False)),
                             state("Truck", obj_change("Truck", True)), state("Ice", obj_change("Ice", True)),
                             state("RV", obj_change("RV", True))])], [
            label("Title", "Out of space!", (0, 500), (800, 110), 84),
            gold_counter("Gold", (260, 380)),
            node("Truck", (0, 180), (400, 240), [image("Sprites/Outcome/Truck")]),
            node("Ice", (0, 180), (260, 260), [image("Sprites/Outcome/Ice")], active=False),
            label("Desc", "Continue and keep your progress", (0, -20), (820, 90), 44),
            node("Revive", (0, -220), (600, 170), [image("Sprites/Outcome/Button", raycast=True), {"type": "Button"}], [
                label("Label", "Revive", (-60, 0), (300, 120), 60),
                node("Coin", (110, 0), (70, 70), [image("Sprites/Outcome/Gold")]),
                label("Price", "0", (210, 0), (160, 100), 52, GOLD)]),
            node("RV", (0, -400), (500, 130), [image("Sprites/Outcome/ButtonGold", raycast=True), {"type": "Button"}],
                 [label("Label", "Watch video", (0, 0), (460, 110), 48, INK)], active=False),
            button("GiveUp", "Give up", (0, -560), (420, 120), "Sprites/Outcome/ButtonRed", 48)])

    def continue_view():
        page = lambda name, caption, active=False: node(name, (0, 120), (820, 300), [], [
            label("Caption", caption, (0, 0), (820, 200), 52)], active=active)
        offer = node("Offer", (0, -360), (700, 160), [image("Sprites/Panel"), stateful(
            buttons=[("Buy", "Buy")], texts=[("Price", "Buy/Price")])], [
            label("Name", "Fail offer", (-170, 0), (320, 100), 44),
            node("Buy", (180, 0), (280, 120), [image("Sprites/Outcome/ButtonGold", raycast=True), {"type": "Button"}],
                 [label("Price", "", (0, 0), (260, 100), 44, INK)])])
        tower = node("StreakTower", (0, 120), (820, 300), [stateful(
            texts=[("WinStreak", "Streak"), ("Checkpoint", "Checkpoint")])], [
            label("Caption", "Your win streak falls back", (0, 90), (820, 90), 48),
            label("Streak", "0", (-150, -40), (200, 100), 72, GOLD),
            label("Checkpoint", "0", (150, -40), (200, 100), 72, CREAM)], active=False)
        return node("Continue", (0, 0), (940, 1300), [
            image("Sprites/Panel"),
            stateful(buttons=[("Revive", "Revive"), ("Close", "Close"), ("RV", "RV")],
                     texts=[("Price", "Revive/Price")], inner=[("Gold", "Gold"), ("Offer", "Offer"),
                                                               ("StreakTower", "StreakTower")],
                     states=[state("Reset", obj_change("Life", False), obj_change("TreasureHunt", False),
                                   obj_change("StreakTower", False), obj_change("RV", False)),
                             state("Life", obj_change("Life", True)),
                             state("TreasureHunt", obj_change("TreasureHunt", True)),
                             state("StreakTower", obj_change("StreakTower", True)),
                             state("RV", obj_change("RV", True))])], [
            label("Title", "Are you sure?", (0, 500), (800, 110), 84),
            gold_counter("Gold", (260, 380)),
            page("Life", "You will lose a life", True),
            page("TreasureHunt", "Your lava quest run ends"),
            tower,
            node("Revive", (0, -120), (600, 170), [image("Sprites/Outcome/Button", raycast=True), {"type": "Button"}], [
                label("Label", "Revive", (-60, 0), (300, 120), 60),
                node("Coin", (110, 0), (70, 70), [image("Sprites/Outcome/Gold")]),
                label("Price", "0", (210, 0), (160, 100), 52, GOLD)]),
            node("RV", (0, -250), (500, 110), [image("Sprites/Outcome/ButtonGold", raycast=True), {"type": "Button"}],
                 [label("Label", "Watch video", (0, 0), (460, 100), 44, INK)], active=False),
            offer,
            node("Close", (400, 560), (110, 110), [image("Sprites/Close", raycast=True), {"type": "Button"}])])

    tree = node("ReviveMonitor", (0, 0), (1080, 1920), canvas(600) + [
        stateful(inner=[("Reason", "Reason"), ("Continue", "Continue")],
                 states=[state("Reason", obj_change("Reason", True), obj_change("Continue", False)),
                         state("Continue", obj_change("Reason", False), obj_change("Continue", True))]),
        {"type": "ReviveMonitor"}, {"type": "ReviveMultiplePageVariant"}], [
        node("Shade", full=True, comps=[image("Sprites/Shade", (1, 1, 1, 0.92), True)]),
        reason_view(), dict(continue_view(), active=False)])
    write("ReviveMonitor", tree)


if __name__ == "__main__":
    win()
    lose()
    revive()
