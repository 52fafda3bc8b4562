#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the game need.
# Only missing packages are installed; the list of what is installed is printed first.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config git
  # compiler cache (kept under $HOME/.cache/ccache, outside the clone) and the format check
  ccache clang-format-14
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # platform layer
  libsdl2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  libmpg123-dev libsndfile1-dev
  # the debug viewers' window (Dear ImGui with its SDL2 and OpenGL 3 backends)
  libimgui-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # libraries the engine calls directly
  libpng-dev zlib1g-dev libvorbis-dev libogg-dev
  # the sample game's sounds: MP3 encoder, and speech for the voices (left out without it)
  libmp3lame-dev espeak-ng
  # benchmark reference for compositing
  libpixman-1-dev
  # fonts the text renderer maps the game's face names onto
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-vlgothic
  # real-window smoke test
  xvfb xauth x11-apps x11-utils xdotool matchbox-window-manager imagemagick
  # Wayland: window decorations drawn by the client (SDL's Wayland driver loads the plugin), and the
  # compositor of the Wayland smoke test
  libdecor-0-plugin-1-cairo weston
  # the self-voicing setting's speech (the library; its Japanese voice comes with espeak-ng-data)
  libespeak-ng-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing missing Debian packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: done"
