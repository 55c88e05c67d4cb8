#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need; only what is missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-multimedia-dev libqt6svg6 qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcurl4-openssl-dev
  libpcsclite-dev pcscd vsmartcard-vpcd
  unixodbc unixodbc-dev odbcinst libsqliteodbc sqlite3 libsqlite3-dev
  libxlsxwriter-dev
  xvfb xauth xclip x11-utils x11-apps xdotool openbox dbus dbus-x11 libglib2.0-bin libxcb1-dev
  at-spi2-core python3-pyatspi
  zbar-tools zint emf2svg libwmf-bin fonts-urw-base35 python3-segno libqrencode-dev
  python3-aiosmtpd
  unzip poppler-utils libreoffice-calc fonts-crosextra-carlito
  fonts-noto-cjk
  desktop-file-utils mscompress
  tzdata
  # The fuzz targets: clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh).
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
