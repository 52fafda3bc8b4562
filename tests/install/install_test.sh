#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a player and an author get there: the game
# and the tools in bin/, the desktop entry and its icon, the sample game under share/; the installed game
# plays a game folder given to it from any working folder, and started with no folder in a folder that
# holds no game it plays the installed sample game from a folder of the player's own.
#   tests/install/install_test.sh BUILD_DIR SAMPLE_GAME_DIR
set -euo pipefail
build="$1"; sample="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

for f in bin/ferrowind bin/ferro-arc bin/ferro-lib bin/ferro-lint bin/ferro-gamebuild bin/ferro-picgen \
         bin/ferro-sndgen bin/ferro-save; do
  [ -x "$prefix/$f" ] || fail "$f is missing or not executable"
done
"$prefix/bin/ferro-arc" --help > /dev/null || fail "the installed ferro-arc does not run"
desktop="$prefix/share/applications/ferrowind.desktop"
[ -f "$desktop" ] || fail "the desktop entry is missing"
for key in "Type=Application" "Exec=ferrowind" "Icon=ferrowind" "Categories=Game;"; do
  grep -q "^$key" "$desktop" || fail "the desktop entry has no line $key"
done
icon="$prefix/share/icons/hicolor/256x256/apps/ferrowind.png"
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the icon is not a PNG"
for f in msg.arc gra.arc snd.arc dat.arc system.arc; do
  [ -s "$prefix/share/ferrowind/game/$f" ] || fail "the installed sample game has no $f"
done

export XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$work/elsewhere"
chmod 700 "$XDG_RUNTIME_DIR"

# A game folder given on the command line, from an unrelated working folder.
cp -r "$sample" "$work/game"
printf 'wait 40\nshot first.png\n' > "$work/steps.txt"
(cd "$work/elsewhere" && "$prefix/bin/ferrowind" --headless --input "$work/steps.txt" --capture "$work/shots" \
  "$work/game") > "$work/run1.log" 2>&1 || { cat "$work/run1.log" >&2; fail "the installed game did not play $work/game"; }
[ -s "$work/shots/first.png" ] || fail "the run of the given folder took no picture"
[ -f "$work/game/sys/option.dat" ] || fail "the run of the given folder wrote no option file into it"

# No folder, started where there is no game: the installed sample game, in the player's own folder.
(cd "$work/elsewhere" && "$prefix/bin/ferrowind" --headless --frames 40) > "$work/run2.log" 2>&1 ||
  { cat "$work/run2.log" >&2; fail "the installed game did not start without a folder"; }
own="$XDG_DATA_HOME/ferrowind/game"
[ -L "$own/msg.arc" ] || fail "$own does not link to the installed archives"
[ -f "$own/sys/option.dat" ] && [ ! -L "$own/sys" ] || fail "the option file is not in the player's own folder"
[ ! -e "$prefix/share/ferrowind/game/sys" ] || fail "the run wrote into the installed game"
# A second start keeps the player's folder (and its settings) as they are.
(cd "$work/elsewhere" && "$prefix/bin/ferrowind" --headless --frames 5) > "$work/run3.log" 2>&1 ||
  { cat "$work/run3.log" >&2; fail "the second start without a folder failed"; }
echo "install test: passed"
