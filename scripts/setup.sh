#!/usr/bin/env bash
# Installs what building and testing Wayfind needs on Debian 12, and the
# German locale the locale-independence tests run under. Quick and silent
# when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  xvfb xauth xclip dbus dbus-x11
  poppler-utils imagemagick locales fonts-dejavu-core fonts-freefont-ttf
)

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

is_root() { [[ "$(id -u)" -eq 0 ]]; }

if ((${#missing[@]} > 0)); then
  if is_root; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "setup: missing packages; run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

has_german_locale() { locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; }

if ! has_german_locale; then
  if is_root; then
    echo "setup: generating the de_DE.UTF-8 locale"
    if [[ -f /etc/locale.gen ]] && command -v locale-gen >/dev/null; then
      sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
      grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
      locale-gen >/dev/null
    fi
    has_german_locale || localedef -i de_DE -f UTF-8 de_DE.UTF-8
  else
    echo "setup: the de_DE.UTF-8 locale is missing; run as root:" >&2
    echo "  localedef -i de_DE -f UTF-8 de_DE.UTF-8" >&2
    exit 1
  fi
fi
