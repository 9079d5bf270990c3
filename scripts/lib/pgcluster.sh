# Throwaway PostgreSQL 15 clusters on free loopback ports. Sourced, not run.
#
#   pg_start DIR      creates and starts two clusters under DIR:
#                       a TLS one (ssl = on, scram for TCP) whose certificate is signed
#                       by a certificate authority made for it, DIR/root.crt, and a
#                       plain one (ssl = off) for the refusal tests; DIR/other-root.crt
#                       is a second authority, which signs only DIR/stand-in.crt, the
#                       certificate of a stand-in server at their address;
#                     writes DIR/pgpass (mode 0600) and DIR/env (exported variables)
#   pg_bouncer_start DIR
#                     starts PgBouncer in front of the TLS cluster of DIR: transaction
#                     pooling, TLS and scram for its clients, otherwise its defaults;
#                     adds its port to DIR/pgpass and DIR/env
#   pg_stop DIR       stops them and removes DIR
#   pg_admin_sql DIR DATABASE
#                     runs the SQL on standard input in DATABASE of the TLS cluster
#                     of DIR as its administrator, stopping at the first error
#
# As root the servers run as the unprivileged user "wtarvel-pg", since initdb
# refuses to run as root.

PG_BIN=/usr/lib/postgresql/15/bin
PG_SERVICE_USER=wtarvel-pg

# Runs a command as the servers' user. As root it runs from /, which that user
# can always enter (the caller's folder may be private to root, and psql and
# pg_ctl warn that they "could not change directory" to it); paths given to
# it are absolute.
pg_as_owner() {
    if [ "$(id -u)" = 0 ]; then
        (cd / && runuser -u "$PG_SERVICE_USER" -- "$@")
    else
        "$@"
    fi
}

pg_free_port() {
    /usr/bin/python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

pg_random_password() {
    openssl rand -hex 16
}

# Writes the server configuration of one cluster: $1 data dir, $2 port, $3 ssl on/off
pg_configure() {
    local data=$1 port=$2 ssl=$3
    cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$data'
ssl = $ssl
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
password_encryption = 'scram-sha-256'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 50
shared_buffers = 32MB
logging_collector = off
CONF
    cat >"$data/pg_hba.conf" <<HBA
local     all  all                       trust
hostssl   all  wt_notls  127.0.0.1/32   reject
hostssl   all  all       127.0.0.1/32   scram-sha-256
hostnossl all  wt_notls  127.0.0.1/32   scram-sha-256
hostnossl all  all       127.0.0.1/32   scram-sha-256
HBA
}

# Makes the TLS server's key and certificate in its data folder $1 and, in
# $2, the certificates of two authorities: root.crt, which signs the server's
# certificate, and other-root.crt, which signs only stand-in.crt (its key
# stand-in.key), a certificate for a stand-in server at the same address.
# Both server certificates are for 127.0.0.1 and localhost. The authorities'
# keys are removed once they have signed.
pg_make_certificates() {
    local data=$1 out=$2 name
    local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    for name in root other-root; do
        openssl req -x509 "${key[@]}" -days 2 -subj "/CN=wTarvel test $name" \
            -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
            -keyout "$out/$name.key" -out "$out/$name.crt"
    done
    pg_server_certificate "$data/server" "$out/root"
    pg_server_certificate "$out/stand-in" "$out/other-root"
    rm -f "$out/root.key" "$out/other-root.key"
}

# Makes $1.key and $1.crt, a server's key and its certificate for 127.0.0.1
# and localhost, signed by the authority of $2.crt and $2.key.
pg_server_certificate() {
    local stem=$1 authority=$2
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
        -keyout "$stem.key" -out "$stem.csr"
    printf '%s\n' subjectAltName=IP:127.0.0.1,DNS:localhost basicConstraints=critical,CA:FALSE \
        keyUsage=critical,digitalSignature extendedKeyUsage=serverAuth >"$stem.ext"
    openssl x509 -req -in "$stem.csr" -CA "$authority.crt" -CAkey "$authority.key" \
        -set_serial "0x$(openssl rand -hex 8)" -days 2 -extfile "$stem.ext" -out "$stem.crt"
    chmod 0600 "$stem.key"
    rm -f "$stem.csr" "$stem.ext"
}

pg_start() {
    local dir=$1
    if [ "$(id -u)" = 0 ] && ! id "$PG_SERVICE_USER" >/dev/null 2>&1; then
        useradd --system --no-create-home --shell /usr/sbin/nologin "$PG_SERVICE_USER"
    fi
    mkdir -p "$dir"
    chmod 0711 "$dir"
    [ "$(id -u)" = 0 ] && chown "$PG_SERVICE_USER" "$dir"
    local tls="$dir/tls" plain="$dir/plain"
    local admin_pw tez_pw notls_pw
    admin_pw=$(pg_random_password)
    tez_pw=$(pg_random_password)
    notls_pw=$(pg_random_password)
    printf '%s\n' "$admin_pw" >"$dir/adminpw"
    [ "$(id -u)" = 0 ] && chown "$PG_SERVICE_USER" "$dir/adminpw"
    pg_as_owner "$PG_BIN/initdb" -D "$tls" -U wtadmin --pwfile="$dir/adminpw" \
        -A scram-sha-256 --auth-local=trust -E UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log"; return 1; }
    rm -f "$dir/adminpw"

    # The plain cluster is a copy made before either is configured.
    pg_as_owner cp -a "$tls" "$plain"

    pg_as_owner bash -c "$(declare -f pg_make_certificates pg_server_certificate); pg_make_certificates '$tls' '$dir'" \
        >"$dir/certificates.log" 2>&1 || { cat "$dir/certificates.log"; return 1; }

    local port notls_port
    port=$(pg_free_port)
    notls_port=$(pg_free_port)
    while [ "$notls_port" = "$port" ]; do notls_port=$(pg_free_port); done
    pg_as_owner bash -c "$(declare -f pg_configure); pg_configure '$tls' $port on; pg_configure '$plain' $notls_port off"

    pg_as_owner "$PG_BIN/pg_ctl" -D "$tls" -l "$tls/server.log" -w -t 30 start >/dev/null \
        || { cat "$tls/server.log"; return 1; }
    pg_as_owner "$PG_BIN/pg_ctl" -D "$plain" -l "$plain/server.log" -w -t 30 start >/dev/null \
        || { cat "$plain/server.log"; return 1; }

    local sock
    for sock in "$tls" "$plain"; do
        pg_as_owner "$PG_BIN/psql" -h "$sock" -p "$([ "$sock" = "$tls" ] && echo "$port" || echo "$notls_port")" \
            -U wtadmin -d postgres -q -v ON_ERROR_STOP=1 >/dev/null <<SQL
CREATE ROLE tez LOGIN CREATEDB PASSWORD '$tez_pw';
CREATE ROLE wt_notls LOGIN PASSWORD '$notls_pw';
SQL
    done

    local pass="$dir/pgpass"
    (
        umask 077
        for p in "$port" "$notls_port"; do
            printf '127.0.0.1:%s:*:wtadmin:%s\n' "$p" "$admin_pw"
            printf '127.0.0.1:%s:*:tez:%s\n' "$p" "$tez_pw"
            printf '127.0.0.1:%s:*:wt_notls:%s\n' "$p" "$notls_pw"
        done >"$pass"
    )
    cat >"$dir/env" <<ENV
export WTARVEL_TEST_PGHOST=127.0.0.1
export WTARVEL_TEST_PGPORT=$port
export WTARVEL_TEST_PGPORT_NOTLS=$notls_port
export WTARVEL_TEST_PGADMIN=wtadmin
export WTARVEL_TEST_PGROLE=tez
export WTARVEL_TEST_PGROLE_NOTLS=wt_notls
export WTARVEL_TEST_PGSSLROOTCERT=$dir/root.crt
export WTARVEL_TEST_PGOTHERROOTCERT=$dir/other-root.crt
export WTARVEL_TEST_STANDIN_CERT=$dir/stand-in.crt
export WTARVEL_TEST_STANDIN_KEY=$dir/stand-in.key
export WTARVEL_TEST_PGSOCKETDIR=$tls
export PGPASSFILE=$pass
export WTARVEL_TEST_REQUIRE_DB=1
ENV
}

# Starts PgBouncer on a free port, as the servers' user, for every database
# of the TLS cluster: clients must use TLS (the TLS server's certificate) and
# sign in with scram as role tez, whose secret it takes from the server.
pg_bouncer_start() {
    local dir=$1 bouncer="$1/bouncer" secret port
    source "$dir/env"
    pg_as_owner mkdir -m 0700 "$bouncer"
    secret=$(pg_as_owner "$PG_BIN/psql" -h "$WTARVEL_TEST_PGSOCKETDIR" -p "$WTARVEL_TEST_PGPORT" \
        -U wtadmin -d postgres -XAtq -c "select rolpassword from pg_authid where rolname = 'tez'")
    port=$(pg_free_port)
    pg_as_owner bash -c "umask 077; cat >'$bouncer/userlist.txt'" <<CONF
"tez" "$secret"
CONF
    pg_as_owner bash -c "cat >'$bouncer/pgbouncer.ini'" <<CONF
[databases]
* = host=127.0.0.1 port=$WTARVEL_TEST_PGPORT
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
pool_mode = transaction
auth_type = scram-sha-256
auth_file = $bouncer/userlist.txt
client_tls_sslmode = require
client_tls_cert_file = $dir/tls/server.crt
client_tls_key_file = $dir/tls/server.key
logfile = $bouncer/pgbouncer.log
pidfile = $bouncer/pgbouncer.pid
CONF
    pg_as_owner /usr/sbin/pgbouncer -d -q "$bouncer/pgbouncer.ini" \
        || { cat "$bouncer/pgbouncer.log"; return 1; }
    local tez_pw
    tez_pw=$(awk -F: -v p="$WTARVEL_TEST_PGPORT" '$2 == p && $4 == "tez" { print $5 }' "$dir/pgpass")
    printf '127.0.0.1:%s:*:tez:%s\n' "$port" "$tez_pw" >>"$dir/pgpass"
    echo "export WTARVEL_TEST_BOUNCER_PORT=$port" >>"$dir/env"
}

pg_admin_sql() {
    local dir=$1 database=$2
    pg_as_owner "$PG_BIN/psql" -h "$dir/tls" -p "$(sed -n 's/^export WTARVEL_TEST_PGPORT=//p' "$dir/env")" \
        -U wtadmin -d "$database" -q -v ON_ERROR_STOP=1 >/dev/null
}

pg_stop() {
    local dir=$1 data
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    if [ -f "$dir/bouncer/pgbouncer.pid" ]; then
        kill "$(cat "$dir/bouncer/pgbouncer.pid")" 2>/dev/null || true
    fi
    for data in "$dir/tls" "$dir/plain"; do
        if [ -f "$data/postmaster.pid" ]; then
            pg_as_owner "$PG_BIN/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
        fi
    done
    rm -rf "$dir"
}

# For the demo, which keeps its cluster between runs: stop without removing,
# and start again on the ports recorded in DIR/env.
pg_halt() {
    local dir=$1 data
    for data in "$dir/tls" "$dir/plain"; do
        if [ -f "$data/postmaster.pid" ]; then
            pg_as_owner "$PG_BIN/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
        fi
    done
}

pg_restart() {
    local dir=$1 data
    if [ "$(id -u)" = 0 ] && ! id "$PG_SERVICE_USER" >/dev/null 2>&1; then
        useradd --system --no-create-home --shell /usr/sbin/nologin "$PG_SERVICE_USER"
        chown -R "$PG_SERVICE_USER" "$dir/tls" "$dir/plain"
        chown "$PG_SERVICE_USER" "$dir"
    fi
    for data in "$dir/tls" "$dir/plain"; do
        pg_as_owner "$PG_BIN/pg_ctl" -D "$data" -l "$data/server.log" -w -t 30 start >/dev/null \
            || { cat "$data/server.log"; return 1; }
    done
}
