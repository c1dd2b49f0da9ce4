#!/usr/bin/env bash
# Installs the Debian packages that Velmora needs, by tier. This is the only place where
# packages are named. Does nothing when all are present.
#
#   scripts/install-deps.sh [--dry-run] [TIER...]
#
# Tiers: run (build and run the program: `make run`, `make install`), test (the tests, the
# layout check, the sanitizer build and the package: `make test`, `make sanitize`,
# `make package`; also libFuzzer's compiler), dev (benchmarks and static checks: `make bench`,
# `make fuzz`, `make tidy`). Each tier adds to the ones before it: the Makefile asks for them together
# (`run test` for `make test`). Without a tier, every tier. --dry-run prints the missing
# packages, one a line, and installs nothing.
#
# As root it runs apt-get itself, otherwise through sudo; a user without sudo is told what to
# run. A package manager that is busy (an automatic update holds its locks for minutes) is
# waited for instead of failing at once.
set -euo pipefail

run_packages=(
  # the compiler, CMake, Qt and the libraries the program links
  build-essential ccache cmake ninja-build pkg-config
  qt6-base-dev
  libxcb1-dev       # the tray icon notices a panel that starts after the program
  libxcb-shape0-dev libxcb-xfixes0-dev # the character's windows: their shapes, and a
                                       # compositing manager that starts or stops
  libxkbcommon-dev  # looked for by Qt's Gui package: without it every configure says
                    # "Could NOT find XKB"
  libespeak-ng-dev  # speech aloud
  libpulse-dev      # sounds and speech played through the desktop's sound server
  libavcodec-dev libavutil-dev # sounds in codecs other than PCM and MS ADPCM (MP3, GSM, ...)
  # what the program loads or starts without linking it
  espeak-ng-data    # the voices of speech aloud
  fonts-dejavu-core # a font for Qt where the desktop brings none (a bare X server)
  xdg-utils         # xdg-open: the help page and the author's site
  qt6-translations-l10n # Qt's own texts in Russian: the buttons of message boxes and dialogs
)
test_packages=(
  # end-to-end tests: a private X server, its tools, screenshots, a window manager and a panel
  xvfb x11-utils imagemagick openbox trayer xdotool
  # end-to-end tests of sound: a private sound server with a null sink, its monitor recorded
  pulseaudio pulseaudio-utils
  xcompmgr          # a compositing manager, to see the windows with and without one
  xfwm4 # a second window manager: the settings window put away while it is busy at start-up
  # tests of the tray and of screen readers: a private session bus for the
  # StatusNotifierItem test; the accessibility bus, its registry and python's AT-SPI client to
  # read the windows as a screen reader does; a panel whose tray starts after the program
  dbus-daemon at-spi2-core python3-pyatspi tint2
  # install and package: the desktop entry's and the metainfo's validators, the manual pages'
  # reader; dpkg-shlibdeps (dpkg-dev, with build-essential) and file find the package's
  # dependencies
  desktop-file-utils appstream man-db file
  lintian           # the package is checked against Debian's rules
  # the sanitizer build's compiler with its runtimes (also libFuzzer's) and the code's layout
  # (checked at the end of `make test`), pinned to one version so that neither the warnings
  # nor the layout change with the machine
  clang-14 libclang-rt-14-dev clang-format-14
)
dev_packages=(
  libbenchmark-dev zlib1g-dev # the benchmarks (the reader's against zlib's inflate)
  libxcb-damage0-dev # the start-up benchmark sees a window's first picture arrive
  clang-tidy-14     # the static checks
)

dry_run=no
tiers=()
for argument in "$@"; do
  case $argument in
    --dry-run) dry_run=yes ;;
    run | test | dev) tiers+=("$argument") ;;
    *)
      echo "install-deps: unknown tier \"$argument\" (tiers: run, test, dev; option: --dry-run)" >&2
      exit 2
      ;;
  esac
done
[ ${#tiers[@]} -gt 0 ] || tiers=(run test dev)

packages=()
for tier in "${tiers[@]}"; do
  declare -n tier_packages="${tier}_packages"
  packages+=("${tier_packages[@]}")
  unset -n tier_packages
done

installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null |
            awk '$2 == "ii" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if [ $dry_run = yes ]; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: run as root, then try again:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi

# apt-get [ARGS...]: waits while another apt or dpkg holds the package manager's locks (the
# lists, the download cache or dpkg's own), up to half an hour, telling once that it waits.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt_get() {
  local waited=0
  until "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -q -o DPkg::Lock::Timeout=1800 "$@" >/dev/null 2>"$errors"; do
    if ! grep -q "Could not get lock" "$errors" || [ $waited -ge 1800 ]; then
      cat "$errors" >&2
      return 1
    fi
    [ $waited -eq 0 ] && echo "install-deps: the package manager is busy; waiting for it" >&2
    sleep 5
    waited=$((waited + 5))
  done
}

echo "install-deps: installing ${missing[*]}"
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"
