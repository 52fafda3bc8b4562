#!/usr/bin/env bash
# Starts the sample game headless on copies of its folder, each with one kind of damage a hostile or
# unlucky user can leave behind, and prints the time and peak memory of each start beside a clean one.
#   scripts/damaged_starts.sh [FERROWIND] [GAME_DIR] [FRAMES]
# Defaults: build/release/src/app/ferrowind, build/game (./ferro game makes both), 30 frames. The exit
# status is 1 when a damaged start ends with another status than the clean start or a sanitizer report.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game_bin="${1:-$root/build/release/src/app/ferrowind}"
game="${2:-$root/build/game}"
frames="${3:-30}"
arc="$(dirname "$game_bin")/../../tools/ferro-arc"
regressions="$root/fuzz/regressions"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# make NAME: a fresh copy of the game folder to damage.
make() { rm -rf "${work:?}/$1"; cp -r "$game" "$work/$1"; echo "$work/$1"; }

# Pictures of gra.arc all replaced by one damaged file of the same kind (FILE given for PNG names).
damage_pictures() {
  local dir="$1" png="$2" unpacked="$work/unpacked-$RANDOM"
  "$arc" unpack "$dir/gra.arc" "$unpacked" >/dev/null
  for f in "$unpacked"/*.png; do cp "$png" "$f"; done
  "$arc" pack "$dir/gra.arc" "$unpacked"/* >/dev/null 2>&1
}

declare -A folders
d=$(make clean); folders[clean]=$d
d=$(make fifo-archive); rm "$d/msg.arc"; mkfifo "$d/msg.arc"; folders[fifo-archive]=$d
d=$(make folder-archive); rm "$d/gra.arc"; mkdir "$d/gra.arc"; folders[folder-archive]=$d
d=$(make device-archive); rm "$d/snd.arc"; ln -s /dev/zero "$d/snd.arc"; folders[device-archive]=$d
d=$(make zero-ini); ln -s /dev/zero "$d/ferrowind.ini"; folders[zero-ini]=$d
d=$(make looping-ini); ln -s ferrowind.ini "$d/ferrowind.ini"; folders[looping-ini]=$d
d=$(make fifo-movie-ini); mkfifo "$d/movie.ini"; folders[fifo-movie-ini]=$d
d=$(make 4gb-entry); cp "$regressions/archive/claims_4gb_stored.arc" "$d/gra.arc"; folders[4gb-entry]=$d
d=$(make 4gb-lzss-entry); cp "$regressions/archive/claims_4gb_lzss.arc" "$d/dat.arc"; folders[4gb-lzss-entry]=$d
d=$(make empty-entry); cp "$regressions/archive/empty_entry_stored.arc" "$d/dat.arc"; folders[empty-entry]=$d
d=$(make huge-png); damage_pictures "$d" "$regressions/image_png/huge_declared_size.png"; folders[huge-png]=$d
d=$(make png-more-pixels); damage_pictures "$d" "$regressions/image_png/more_pixels_than_its_data.png"; folders[png-more-pixels]=$d
for chunk in tEXt zTXt iTXt sCAL pCAL sPLT; do
  d=$(make "png-$chunk"); damage_pictures "$d" "$regressions/image_png/huge_${chunk}_chunk.png"; folders[png-$chunk]=$d
done

status=0
printf '%-18s %8s %10s %s\n' start seconds "peak KiB" "exit"
clean_kib=0
for name in clean fifo-archive folder-archive device-archive zero-ini looping-ini fifo-movie-ini 4gb-entry \
            4gb-lzss-entry empty-entry huge-png png-more-pixels png-tEXt png-zTXt png-iTXt png-sCAL png-pCAL png-sPLT; do
  dir="${folders[$name]}"
  log="$work/$name.log"
  set +e
  HOME="$work/home-$name" XDG_CONFIG_HOME="$work/config-$name" XDG_RUNTIME_DIR="$work" \
    /usr/bin/time -f '%e %M' -o "$work/$name.time" timeout 60 "$game_bin" --headless --frames "$frames" "$dir" \
    >"$log" 2>&1
  code=$?
  set -e
  read -r seconds kib < "$work/$name.time" || { seconds=?; kib=0; }
  [ "$name" = clean ] && { clean_kib=$kib; clean_code=$code; }
  printf '%-18s %8s %10s %s (+%d KiB)\n' "$name" "$seconds" "$kib" "$code" $((kib - clean_kib))
  if [ "$code" != "$clean_code" ] || grep -qE 'runtime error|AddressSanitizer|LeakSanitizer' "$log"; then
    status=1
    tail -20 "$log" >&2
  fi
done
exit $status
