#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source fst-dev
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev lld
    xvfb twm jwm x11-utils x11-xserver-utils xdotool imagemagick libxtst-dev
    fonts-dseg
    # Text in every script: shaping (joined letters, marks, ligatures, emoji sequences) and right-to-left order.
    libharfbuzz-dev libfribidi-dev
    # Patch names that differ only in how their accents are stored are one name (Unicode normalisation).
    libglib2.0-dev
    # What the embedded typefaces lack of the user's names and notes: most scripts and signs, CJK, the rest,
    # and emoji in colour.
    fonts-dejavu-core fonts-droid-fallback fonts-unifont fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# Another apt run (an unattended upgrade, a second shell) may hold the lock: wait for it.
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
