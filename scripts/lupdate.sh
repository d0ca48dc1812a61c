#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Refreshes translations/vornet_*.ts from the texts in src/: a new text comes
# in unfinished (the test translations.complete fails until it is translated),
# a text gone from the sources goes from the files. vornet_en.ts takes only the
# texts with plural forms, which English needs as well.
#
#   scripts/lupdate.sh
#
# Adding a language: scripts/lupdate.sh translations/vornet_fr.ts creates it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
vornet_install_deps run

bins=$(qtpaths6 --query QT_HOST_BINS 2>/dev/null || echo /usr/lib/qt6/bin)
lupdate="$bins/lupdate"
cd "$root"
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(translations/vornet_*.ts)
for ts in "${files[@]}"; do
    options=(-locations none -no-obsolete -no-ui-lines -silent)
    [ "$(basename "$ts")" = vornet_en.ts ] && options+=(-pluralonly)
    "$lupdate" "${options[@]}" src -ts "$ts"
    echo "$ts"
done
