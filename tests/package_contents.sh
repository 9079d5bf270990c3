#!/usr/bin/env bash
# Checks that the Debian package scripts/package made holds what an
# installation needs: package_contents.sh DIST VERSION. Skipped (exit 77)
# when dpkg-deb is missing or no package of VERSION has been built.
set -euo pipefail
dist=$1 version=$2

if ! command -v dpkg-deb >/dev/null; then
    echo "dpkg-deb is not installed: skipped"
    exit 77
fi
shopt -s nullglob
packages=("$dist"/wtarvel_"$version"_*.deb)
if [ ${#packages[@]} -eq 0 ]; then
    echo "no package wtarvel_${version}_*.deb in $dist (scripts/package makes it): skipped"
    exit 77
fi

status=0
for deb in "${packages[@]}"; do
    listing=$(dpkg-deb -c "$deb" | awk '{ print $1, $NF }')
    for expected in \
        ./usr/bin/wTarvel \
        ./usr/bin/wtarvel-cli \
        ./usr/share/applications/wtarvel.desktop \
        ./usr/share/icons/hicolor/scalable/apps/wtarvel.svg \
        ./usr/share/icons/hicolor/48x48/apps/wtarvel.png \
        ./usr/share/man/man1/wTarvel.1.gz \
        ./usr/share/man/man1/wtarvel-cli.1.gz \
        ./usr/share/doc/wtarvel/copyright \
        ./usr/share/doc/wtarvel/changelog.gz; do
        if ! grep -qx -- "[-a-z]* $expected" <<<"$listing"; then
            echo "$deb: $expected is missing"
            status=1
        fi
    done
    # The programs are executable, and nothing of the build comes along.
    for program in ./usr/bin/wTarvel ./usr/bin/wtarvel-cli; do
        if ! grep -qx -- "-rwxr-xr-x $program" <<<"$listing"; then
            echo "$deb: $program is not an executable file (rwxr-xr-x)"
            status=1
        fi
    done
    if grep -E '\.(a|h|cmake)$|_test$|bench' <<<"$listing"; then
        echo "$deb: holds a library, header, test or benchmark"
        status=1
    fi
    if [ "$(dpkg-deb -f "$deb" Package)" != wtarvel ]; then
        echo "$deb: the package is not named wtarvel"
        status=1
    fi
done
[ $status -eq 0 ] && echo "${packages[*]}: complete"
exit $status
