#!/usr/bin/env bash
# Installs every Debian package the build, the demo and the tests need.
# Idempotent: packages already present are skipped, apt runs only when something is missing.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  # window, OpenGL and dialog
  libsdl2-dev libgl-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils
  libegl1 libegl-mesa0 libegl-dev xdotool
  libgtk-3-dev libxtst-dev libxrandr-dev xvfb xauth x11-utils imagemagick
  # installing: the menu entry check; the Debian package (dpkg-shlibdeps, file for CPack,
  # lintian), its AppStream metadata check and the manual pages' rendering
  desktop-file-utils dpkg-dev file lintian appstream man-db groff-base
  # archive and pictures
  zlib1g-dev libminizip-dev libpng-dev libjpeg-dev
  # fonts
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  # sound and music
  libopenal-dev libsndfile1-dev libfluidsynth-dev timgm6mb-soundfont sox
  # script benchmarks
  lua5.4 bc time valgrind
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
