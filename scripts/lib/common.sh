# Shared by scripts/test and scripts/demo: package installation and the build.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Debian packages the build, the tests, the benchmarks and the demo need.
WTARVEL_PACKAGES=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev libpq-dev zlib1g-dev libssl-dev
    libgtest-dev libgmock-dev
    postgresql-15 pgbouncer openssl python3 python3-openpyxl
    fonts-dejavu-core fonts-lato util-linux
)
# What the Windows build of the rooms without Qt and its run under Wine need.
WTARVEL_WINDOWS_TEST_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64)
# What scripts/fuzz needs beyond: clang with libFuzzer and the sanitizers.
WTARVEL_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages that are missing; runs apt-get update first only when
# something is missing, so a prepared machine starts without the network.
install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds with warnings as errors: into $ROOT/build, or into
# the folder given with the CMake options that follow it.
build_project() {
    local dir=${1:-$ROOT/build}
    if [ $# -gt 0 ]; then shift; fi
    cmake -S "$ROOT" -B "$dir" -G Ninja -DWTARVEL_WERROR=ON "$@" >/dev/null
    cmake --build "$dir"
}
