#!/usr/bin/env bash
# Installs the Debian packages the suite builds and runs with, when missing,
# and a locale with a decimal comma, in which the tests show that numbers keep
# their point whatever a person's locale.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev fonts-dejavu-core poppler-utils
  unixodbc unixodbc-dev odbcinst libsqliteodbc sqlite3 libsqlite3-dev
  clang libclang-rt-14-dev
  xvfb openbox xdotool xclip x11-utils imagemagick
  locales
)
comma_locale=de_DE.UTF-8

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# locale -a spells it de_DE.utf8. Listed in /etc/locale.gen, it outlives the
# next locale-gen, which builds only what that file lists.
has_comma_locale() { grep -qix "${comma_locale%.*}\.utf-\?8" <<< "$(locale -a 2>/dev/null)"; }
if ! has_comma_locale; then
  echo "Generating the locale $comma_locale"
  entry="$comma_locale UTF-8"
  if ! grep -qx "$entry" /etc/locale.gen 2>/dev/null; then
    if grep -qx "# *$entry" /etc/locale.gen 2>/dev/null; then
      "${sudo[@]}" sed -i "s/^# *$entry\$/$entry/" /etc/locale.gen
    else
      echo "$entry" | "${sudo[@]}" tee -a /etc/locale.gen > /dev/null
    fi
  fi
  "${sudo[@]}" locale-gen --keep-existing
  has_comma_locale || {
    echo "install-deps.sh: the locale $comma_locale was not generated" >&2
    exit 1
  }
fi
