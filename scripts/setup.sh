#!/usr/bin/env bash
# Installs everything Lumenary needs to build, test and run on Debian 12.
# Quick when all is present: apt is only called for missing packages.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev
  # X's event layouts, for the windows' exposes the toolkit would answer twice (app/foundation/window).
  libxcb1-dev
  # fontconfig's set-up and Xlib's locale begun before the application object (shell/start).
  libfontconfig-dev libx11-dev
  # Qt's own texts (standard buttons, the file dialog) in the application's language.
  qttranslations5-l10n
  zlib1g-dev libexpat1-dev libgumbo-dev
  # Hyphenation: the patterns' reader and the dictionaries of the languages it breaks words of.
  libhyphen-dev hyphen-en-us hyphen-en-gb hyphen-ru hyphen-de hyphen-fr
  hyphen-es hyphen-it hyphen-pt-br hyphen-pt-pt hyphen-ro hyphen-ca hyphen-pl hyphen-uk
  hyphen-cs hyphen-sk hyphen-sl hyphen-hr hyphen-hu hyphen-nl hyphen-da hyphen-sv hyphen-no
  hyphen-is hyphen-gl hyphen-id hyphen-af hyphen-zu hyphen-be hyphen-bg hyphen-mn
  libquazip1-qt5-dev libjpeg62-turbo-dev
  libcurl4-openssl-dev libssl-dev libcjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libsqlite3-dev
  fonts-wqy-microhei
  # The fallback for characters the reading font lacks (U+301C and other marks).
  fonts-droid-fallback
  # The face of quotes, apostrophes and dashes set narrow in Latin and Cyrillic text.
  fonts-dejavu-core
  # The reading window's tests lay the Russian packaging guide out again and jump through its catalog.
  ubuntu-packaging-guide-epub-ru
  xvfb xauth
  locales
  # Benchmark extras, not needed to build or test: a reference figure for
  # bench/parse_bench (mutool) and a larger real EPUB to measure with.
  mupdf-tools ubuntu-packaging-guide-epub
)

# One query for all of them (a start with everything present spends no time
# here); a package dpkg does not know is missing too.
declare -A installed
while read -r status p; do
  [ "$status" = installed ] && installed[$p]=1
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so tests can show number text ignores the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
