# scripts/windows --test: the Windows programs of build-windows-release/stage/
# under Wine against throwaway servers started as scripts/test starts them,
# beside the Linux programs of build/. Sourced by scripts/windows after the
# build, not run. Each check prints one line, "ok NAME" or "FAILED NAME: why";
# windows_test returns non-zero when any failed.
#
# Everything it writes goes to build-windows-release/test/ (the Wine prefix
# build-windows-release/wine/ is made once and kept): the settings, the
# password file and the test authority's certificate in config/, the
# workbooks both programs write, and the screenshot of the window,
# wTarvel.png.

source "$ROOT/scripts/lib/pgcluster.sh"

WT_WINE=/usr/lib/wine/wine64
WT_WINESERVER=/usr/lib/wine/wineserver64
WT_DISPLAY=${WTARVEL_WINDOWS_TEST_DISPLAY:-:91}
WT_FAILED=0

wt_ok() { echo "ok $1"; }
wt_failed() {
    echo "FAILED $1: $2"
    WT_FAILED=1
}

# The Windows name of a file or folder, for the programs under Wine.
wt_windows_path() { "$WT_WINE" winepath -w "$1" 2>/dev/null; }

# Compares two workbooks entry by entry: the same entries in the same order,
# each with the same name, method, CRC-32, sizes and, with "raw", the same
# compressed bytes (with "content", the same inflated content). What the
# machine's user and clock put in differs between any two runs and is left
# out: the entries' ZIP dates, and in docProps/core.xml the author and the
# time stamps (that part's CRC-32 and bytes are then compared masked).
# Prints what differs and returns 1.
wt_same_workbook() {
    /usr/bin/python3 - "$@" <<'PY'
import re, sys, zipfile
mode, left, right = sys.argv[1:]
MASKS = [(rb"<dc:creator>[^<]*</dc:creator>", b"<dc:creator/>"),
         (rb"<cp:lastModifiedBy>[^<]*</cp:lastModifiedBy>", b"<cp:lastModifiedBy/>"),
         (rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", b"TIME")]
def entries(name):
    with zipfile.ZipFile(name) as z:
        out = []
        for info in z.infolist():
            content = z.read(info)
            if info.filename == "docProps/core.xml":
                for pattern, mask in MASKS:
                    content = re.sub(pattern, mask, content)
                out.append((info.filename, info.compress_type, content))
                continue
            with open(name, "rb") as f:
                f.seek(info.header_offset + 26)
                skip = int.from_bytes(f.read(2), "little") + int.from_bytes(f.read(2), "little")
                f.seek(skip, 1)
                raw = f.read(info.compress_size)
            out.append((info.filename, info.compress_type, info.CRC, info.file_size,
                        info.compress_size, raw if mode == "raw" else content))
        return out
a, b = entries(left), entries(right)
if [e[0] for e in a] != [e[0] for e in b]:
    sys.exit("entries %s, not %s" % ([e[0] for e in a], [e[0] for e in b]))
for x, y in zip(a, b):
    if x != y:
        sys.exit("entry %s differs" % x[0])
PY
}

# Runs the Windows wtarvel-cli with the test settings; standard input is the
# caller's.
wt_windows_cli() {
    "$WT_WINE" "$WT_STAGE/wtarvel-cli.exe" --config "$(wt_windows_path "$WT_CONFIG/wtarvel.ini")" "$@"
}
wt_linux_cli() {
    "$ROOT/build/cli/wtarvel-cli" --config "$WT_CONFIG/wtarvel.ini" "$@"
}

wt_check_sign_in() {
    local linux windows status
    linux=$(wt_linux_cli sign-in --company "$WT_COMPANY" --user "$WT_USER" <<<"$WT_PASSWORD" 2>&1) &&
        status=0 || status=$?
    linux+=$'\n'"status $status"
    # Standard output is text: a Windows program ends its lines with CR LF.
    windows=$(wt_windows_cli sign-in --company "$WT_COMPANY" --user "$WT_USER" <<<"$WT_PASSWORD" 2>&1 |
        sed 's/\r$//'; exit "${PIPESTATUS[0]}") && status=0 || status=$?
    windows+=$'\n'"status $status"
    if [ "$windows" != "$linux" ]; then
        wt_failed sign-in "wtarvel-cli.exe answered"$'\n'"$windows"$'\n'"where the Linux program answered"$'\n'"$linux"
    elif [ "${linux##*status }" != 0 ]; then
        wt_failed sign-in "both programs failed: $linux"
    else
        wt_ok "sign-in (verify-full with the test authority)"
    fi
}

wt_check_export_articles() {
    local options=(--company "$WT_COMPANY" --user "$WT_USER" --filter "um=buc" --sort "grupa_articol"
        --sort "articol:desc" --group "grupa_articol")
    local out=$WT_DIR/export why
    mkdir -p "$out/linux" "$out/windows"
    if ! wt_linux_cli export-articles "${options[@]}" "$out/linux/Articole" <<<"$WT_PASSWORD" >/dev/null 2>"$out/linux.err"; then
        wt_failed export-articles "the Linux program failed: $(cat "$out/linux.err")"
    elif ! wt_windows_cli export-articles "${options[@]}" "$(wt_windows_path "$out/windows")\\Articole" \
        <<<"$WT_PASSWORD" >/dev/null 2>"$out/windows.err"; then
        wt_failed export-articles "wtarvel-cli.exe failed: $(cat "$out/windows.err")"
    elif ! why=$(wt_same_workbook raw "$out/windows/Articole.xlsx" "$out/linux/Articole.xlsx" 2>&1); then
        wt_failed export-articles "the workbooks differ: $why"
    else
        wt_ok "export-articles (the same bytes as the Linux program's but for the user and the clock)"
    fi
}

wt_check_table_to_xlsx() {
    local out=$WT_DIR/tables n reference name why failed=0 compared=0 left=""
    mkdir -p "$out"
    "$ROOT/build/cli/wtarvel-table-references" "$out" >"$out/list"
    while IFS=$'\t' read -r n reference name; do
        # A name Windows refuses for a file cannot name the workbook there.
        case "$name" in
        *[\<\>:\"\|?*\\]*)
            left+=" $reference"
            continue
            ;;
        esac
        compared=$((compared + 1))
        mkdir -p "$out/$n"
        if ! wt_windows_cli table-to-xlsx "$(wt_windows_path "$out/$n.txt")" \
            "$(wt_windows_path "$out/$n")\\$name" </dev/null >/dev/null 2>"$out/$n.err"; then
            wt_failed table-to-xlsx "$reference: wtarvel-cli.exe failed: $(cat "$out/$n.err")"
            failed=1
        elif ! why=$(wt_same_workbook content "$(find "$out/$n" -type f)" "$ROOT/cli/testdata/$reference" 2>&1); then
            wt_failed table-to-xlsx "$reference: $why"
            failed=1
        fi
    done <"$out/list"
    [ $failed = 1 ] ||
        wt_ok "table-to-xlsx ($compared reference workbooks; left out, their names are no Windows file names:$left)"
}

# Waits up to 60 s for a window of that title and prints its id.
wt_wait_window() {
    local title=$1 id i
    for i in $(seq 120); do
        id=$(DISPLAY=$WT_DISPLAY xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    return 1
}

# Clicks at X,Y inside the window ID.
wt_click() { DISPLAY=$WT_DISPLAY xdotool mousemove --window "$1" "$2" "$3" click 1; }

wt_check_window() {
    local menu login articles
    rm -f "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/TezVorsk.json"
    Xvfb "$WT_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$WT_DIR/xvfb.log" 2>&1 &
    WT_XVFB=$!
    sleep 1
    DISPLAY=$WT_DISPLAY WTARVEL_SYSTEM_CONFIG=$(wt_windows_path "$WT_DIR/system") \
        "$WT_WINE" "$WT_STAGE/wTarvel.exe" >"$WT_DIR/wTarvel.log" 2>&1 &
    WT_APP=$!
    if ! menu=$(wt_wait_window frmMenuTarvel); then
        wt_failed wTarvel.exe "the main window did not appear: $(tail -n 3 "$WT_DIR/wTarvel.log")"
        return
    fi
    wt_click "$menu" 50 26
    if ! login=$(wt_wait_window frmLogin); then
        wt_failed wTarvel.exe "the sign-in dialog did not appear"
        return
    fi
    wt_click "$login" 200 32
    DISPLAY=$WT_DISPLAY xdotool type --delay 30 "$WT_COMPANY"
    wt_click "$login" 200 64
    DISPLAY=$WT_DISPLAY xdotool type --delay 30 "$WT_USER"
    wt_click "$login" 200 96
    DISPLAY=$WT_DISPLAY xdotool type --delay 30 "$WT_PASSWORD"
    DISPLAY=$WT_DISPLAY xdotool key Return
    sleep 3
    wt_click "$menu" 82 63
    if ! articles=$(wt_wait_window frmEticheteArticole); then
        wt_failed wTarvel.exe "the article labels window did not appear after signing in"
        return
    fi
    wt_click "$articles" 189 20
    sleep 5
    DISPLAY=$WT_DISPLAY import -window root "$WT_DIR/wTarvel.png"
    wt_ok "wTarvel.exe (main window, sign-in, article labels; screenshot $WT_DIR/wTarvel.png)"
}

wt_stop() {
    [ -z "${WT_APP:-}" ] || kill "$WT_APP" 2>/dev/null || true
    "$WT_WINESERVER" -k 2>/dev/null || true
    [ -z "${WT_XVFB:-}" ] || kill "$WT_XVFB" 2>/dev/null || true
    pg_stop "$WT_PG"
}

# Runs the checks; BUILD is the folder of the Windows build.
windows_test() {
    local build=$1
    WT_STAGE=$build/stage
    WT_DIR=$build/test
    WT_CONFIG=$WT_DIR/config
    install_packages xvfb xdotool imagemagick
    (cd "$ROOT" && CMAKE_BUILD_PARALLEL_LEVEL=${WTARVEL_WINDOWS_JOBS:-8} build_project)

    rm -rf "$WT_DIR"
    mkdir -p "$WT_CONFIG" "$WT_DIR/system/wtarvel"
    WT_PG=$(mktemp -d "${TMPDIR:-/tmp}/wtarvel-pg.XXXXXX")
    trap wt_stop EXIT INT TERM
    pg_start "$WT_PG"
    source "$WT_PG/env"
    echo "CREATE DATABASE tez_mob OWNER tez; CREATE DATABASE tez_demo OWNER tez;" | pg_admin_sql "$WT_PG" postgres
    { echo "SET ROLE tez;"; "$ROOT/build/tests/wtarvel-demo-database" registry "$WTARVEL_TEST_PGPORT"; } |
        pg_admin_sql "$WT_PG" tez_mob
    { echo "SET ROLE tez;"; "$ROOT/build/tests/wtarvel-demo-database" company; } | pg_admin_sql "$WT_PG" tez_demo
    local credentials
    credentials=$("$ROOT/build/tests/wtarvel-demo-database" credentials)
    WT_COMPANY=$(sed -n 's/^company=//p' <<<"$credentials")
    WT_USER=$(sed -n 's/^user=//p' <<<"$credentials")
    WT_PASSWORD=$(sed -n 's/^password=//p' <<<"$credentials")

    # Both servers verified against the test authority, the password file
    # and the certificate beside the settings.
    (umask 077 && grep ":tez:" "$PGPASSFILE" >"$WT_CONFIG/pgpass")
    cp "$WT_PG/root.crt" "$WT_CONFIG/root.crt"
    cat >"$WT_CONFIG/wtarvel.ini" <<INI
[registry]
host=127.0.0.1
port=$WTARVEL_TEST_PGPORT
sslmode=verify-full
sslrootcert=root.crt
[company]
sslmode=verify-full
sslrootcert=root.crt
[service]
passfile=pgpass
INI
    cp "$WT_CONFIG/wtarvel.ini" "$WT_CONFIG/pgpass" "$WT_CONFIG/root.crt" "$WT_DIR/system/wtarvel/"

    export WINEPREFIX=$build/wine WINEDEBUG=-all
    "$WT_WINE" wineboot --init >/dev/null 2>&1
    # Windows' standard colour scheme, which the workbooks' looks take their
    # colours from and the Linux build uses; Wine's own differs.
    local name value
    for name in Window:255\ 255\ 255 WindowText:0\ 0\ 0 ButtonFace:240\ 240\ 240 \
        ButtonShadow:160\ 160\ 160 ButtonText:0\ 0\ 0; do
        value=${name#*:}
        "$WT_WINE" reg add 'HKCU\Control Panel\Colors' /v "${name%%:*}" /d "$value" /f >/dev/null 2>&1
    done
    "$WT_WINESERVER" -w
    wt_check_sign_in
    wt_check_export_articles
    wt_check_table_to_xlsx
    wt_check_window
    return $WT_FAILED
}
