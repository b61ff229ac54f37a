#!/usr/bin/env bash
# Draws the README's pictures into docs/ under a virtual display, each run on a throw-away profile
# (never the player's). Needs the game built (scripts/build.sh) and xvfb-run (scripts/deps.sh).
# The console picture needs a build with the developer tools: DEBUG_BUILD_DIR names it (default
# build-debug); without one that picture is left as it is. Arguments name pictures to draw
# (home hud ...); none draws them all.
set -euo pipefail
cd "$(dirname "$0")/.."
game="${BUILD_DIR:-build}/app/tidewind"
debug_game="${DEBUG_BUILD_DIR:-build-debug}/app/tidewind"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A fresh data folder whose saved level is $2 (0-based, as the game stores it).
profile() {
  local dir="$work/$1"
  mkdir -p "$dir"
  sqlite3 "$dir/prefs.db" "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL,
    kind INTEGER NOT NULL, value); INSERT OR REPLACE INTO prefs VALUES ('Level', 0, $2);"
  echo "$dir"
}

# An input script of the given lines.
script() {
  local path="$work/$1.txt"
  shift
  printf '%s\n' "$@" >"$path"
  echo "$path"
}

# shot NAME SAVED_LEVEL FRAMES [options...]: docs/NAME.png from a 540x960 window.
shot() {
  local name="$1" level="$2" frames="$3"
  shift 3
  echo "docs/$name.png"
  xvfb-run -a -s "-screen 0 1280x1024x24" "${bin:-$game}" --size 540x960 --frames "$frames" \
    --data-dir "$(profile "$name" "$level")" --screenshot "docs/$name.png" "$@" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; return 1; }
}

wanted() { [ $# -eq 0 ] || [[ " $* " == *" $picture "* ]]; }

all=(level boot curtain home hud revive lava-quest garage-sale london-trip console)
for picture in "${all[@]}"; do
  wanted "$@" || continue
  case "$picture" in
    level) shot level 0 260 --input-script docs/level-picture.txt ;;
    boot) shot boot 0 30 ;;
    curtain) shot curtain 0 95 ;;
    home) shot home 19 500 ;;
    hud) shot hud 2 420 --input-script "$(script hud '200 tap button Play')" ;;
    # the fourth level's recorded loss up to the full conveyor, then giving up on the HUD's panel
    revive) shot revive 3 2580 --input-script "$(script revive \
      "$(sed -n '/^[0-9].* norm$/p' tests/data/scripts/level4_lose.txt)" '2500 tap button GiveUp')" ;;
    # joined from its screen, past the search, on its first platform
    lava-quest) shot lava-quest 19 720 --input-script "$(script lava '300 do open LavaQuest' \
      '360 tap button Join' '600 tap button Continue')" ;;
    garage-sale) shot garage-sale 19 420 --input-script "$(script garage '300 do open GarageSale')" ;;
    london-trip) shot london-trip 19 420 --input-script "$(script london '300 do open LondonTrip')" ;;
    console)
      if [ -x "$debug_game" ]; then
        bin="$debug_game" shot console 0 150 --input-script "$(script console '1 console show')"
      else
        echo "docs/console.png left as it is: no developer-tools build at $debug_game" >&2
      fi
      ;;
  esac
done
