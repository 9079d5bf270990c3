#!/usr/bin/env bash
# The tool over a slow link: the registry and the company database behind
# tests/tools/delay_proxy.py, which holds every chunk back DELAY_MS each way
# (a round trip of twice that, as for a shop far from its central server).
# Times, in turn and RUNS times each after one warm-up, one psql connection
# running "select 1", `wtarvel-cli sign-in` and `wtarvel-cli export-articles`
# of the sample company with ARTICLES articles, then prints the medians and
# the ratios to psql's. Makes a Release build into build-release/ and starts
# throwaway servers as scripts/test does; leaves no server or data behind.
#
# Also prints the connections and round trips of one run of each.
#
#   bench/slow_link.sh [ARTICLES [RUNS [DELAY_MS]]]    default 5000 7 40
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$ROOT/scripts/lib/pgcluster.sh"

articles=${1:-5000}
runs=${2:-7}
delay_ms=${3:-40}

install_packages "${WTARVEL_PACKAGES[@]}"
build="$ROOT/build-release"
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target wtarvel-cli wtarvel-demo-database

PG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/wtarvel-pg.XXXXXX")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/wtarvel-slow-link.XXXXXX")
cleanup() {
    [ -n "${PROXY_PID:-}" ] && kill "$PROXY_PID" 2>/dev/null
    pg_stop "$PG_DIR"
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
pg_start "$PG_DIR"
source "$PG_DIR/env"

coproc PROXY { exec /usr/bin/python3 "$ROOT/tests/tools/delay_proxy.py" \
    "$WTARVEL_TEST_PGHOST" "$WTARVEL_TEST_PGPORT" --delay-ms "$delay_ms"; }
read -r word proxy_port <&"${PROXY[0]}"
[ "$word" = port ] || { echo "the delay proxy did not start" >&2; exit 1; }

sql_as_admin() { # database, then SQL on stdin
    pg_as_owner "$PG_BIN/psql" -h "$WTARVEL_TEST_PGSOCKETDIR" -p "$WTARVEL_TEST_PGPORT" \
        -U wtadmin -d "$1" -q -v ON_ERROR_STOP=1 >/dev/null
}
demo_database() { "$build/tests/wtarvel-demo-database" "$@"; }
echo "CREATE DATABASE tez_mob OWNER tez; CREATE DATABASE tez_demo OWNER tez;" | sql_as_admin postgres
{ echo "SET ROLE tez;"; demo_database registry "$proxy_port"; } | sql_as_admin tez_mob
{ echo "SET ROLE tez;"; demo_database company; } | sql_as_admin tez_demo
samples=$(pg_as_owner "$PG_BIN/psql" -h "$WTARVEL_TEST_PGSOCKETDIR" -p "$WTARVEL_TEST_PGPORT" \
    -U wtadmin -d tez_demo -XAtqc "select count(*) from articol")
if [ "$articles" -gt "$samples" ]; then
    { echo "SET ROLE tez;"; demo_database articles $((articles - samples)); } | sql_as_admin tez_demo
fi

# Both connections through the proxy, verified as the README recommends.
company=$(demo_database credentials | sed -n 's/^company=//p')
user=$(demo_database credentials | sed -n 's/^user=//p')
password=$(demo_database credentials | sed -n 's/^password=//p')
(
    umask 077
    sed -n "s/^127\.0\.0\.1:$WTARVEL_TEST_PGPORT:\(\*:tez:.*\)/127.0.0.1:$proxy_port:\1/p" \
        "$PGPASSFILE" >"$WORK/pgpass"
)
cat >"$WORK/wtarvel.ini" <<INI
[registry]
host=127.0.0.1
port=$proxy_port
sslmode=verify-full
sslrootcert=$WTARVEL_TEST_PGSSLROOTCERT
[company]
sslmode=verify-full
sslrootcert=$WTARVEL_TEST_PGSSLROOTCERT
[service]
passfile=$WORK/pgpass
INI

run_psql() {
    PGPASSFILE="$WORK/pgpass" psql -XAtq -c "select 1" \
        "host=127.0.0.1 port=$proxy_port dbname=tez_demo user=tez sslmode=verify-full sslrootcert=$WTARVEL_TEST_PGSSLROOTCERT"
}
run_cli() { # subcommand, then its arguments after the sign-in's
    local command=$1
    shift
    printf '%s\n' "$password" | "$build/cli/wtarvel-cli" --config "$WORK/wtarvel.ini" "$command" \
        --company "$company" --user "$user" --login-file "$WORK/login.json" "$@"
}
run_sign_in() { run_cli sign-in; }
run_export() { run_cli export-articles "$WORK/Articole.xlsx"; }

# Milliseconds that one command took; its output goes to the log, and a
# failure ends the benchmark.
time_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >>"$WORK/log" 2>&1 || { cat "$WORK/log" >&2; echo "failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

names=(psql sign-in export-articles)
commands=(run_psql run_sign_in run_export)
declare -A times
for run in $(seq 0 "$runs"); do
    for i in "${!names[@]}"; do
        ms=$(time_ms "${commands[$i]}")
        [ "$run" = 0 ] || times[$i]+="$ms "
    done
done

total=$(pg_as_owner "$PG_BIN/psql" -h "$WTARVEL_TEST_PGSOCKETDIR" -p "$WTARVEL_TEST_PGPORT" \
    -U wtadmin -d tez_demo -XAtqc "select count(*) from articol where not discontinued")
echo "slow link: $delay_ms ms each way; $total listed articles; median of $runs runs (ms, min..max)"
declare -A medians
for i in "${!names[@]}"; do
    # shellcheck disable=SC2086 # the times are words
    sorted=$(printf '%s\n' ${times[$i]} | sort -n)
    medians[$i]=$(median ${times[$i]})
    printf '  %-16s %6s   (%s..%s)\n' "${names[$i]}" "${medians[$i]}" \
        "$(head -1 <<<"$sorted")" "$(tail -1 <<<"$sorted")"
done
# What one run of each costs in round trips, as the proxy counts them.
proxy_says() {
    echo "$1" >&"${PROXY[1]}"
    read -r line <&"${PROXY[0]}"
    echo "$line"
}
echo "  one run each, through the proxy:"
for i in "${!names[@]}"; do
    proxy_says reset >/dev/null
    "${commands[$i]}" >>"$WORK/log" 2>&1
    counts=$(proxy_says count)
    printf '  %-16s %s\n' "${names[$i]}" "${counts% turns *}"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "  sign-in / psql          $(ratio "${medians[1]}" "${medians[0]}")"
echo "  export-articles / psql  $(ratio "${medians[2]}" "${medians[0]}")"
