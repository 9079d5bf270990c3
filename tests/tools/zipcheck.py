#!/usr/bin/python3
"""Independent check of a ZIP archive written by wTarvel.

Usage: zipcheck.py ARCHIVE [NAME=EXPECTED_FILE ...]

Opens ARCHIVE with Python's zipfile and prints one line per entry, in
directory order, with the header fields the writer fills in, then the result
of the CRC test. When expected contents are given (one NAME=FILE per entry,
in the order the entries must have), the entry names, sizes, CRCs and
contents must match them. Exit status 0 when everything holds, 1 otherwise
(reasons on stderr).
"""

import sys
import zipfile
import zlib


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    archive = argv[1]
    expected = []
    for arg in argv[2:]:
        name, sep, path = arg.partition("=")
        if not sep:
            print("bad argument: " + arg, file=sys.stderr)
            return 2
        with open(path, "rb") as f:
            expected.append((name, f.read()))

    failures = []
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            y, mo, d, h, mi, s = info.date_time
            print(
                f"{info.filename} size={info.file_size} packed={info.compress_size} "
                f"crc={info.CRC:08x} method={info.compress_type} flags={info.flag_bits} "
                f"made={info.create_system}/{info.create_version} "
                f"needs={info.extract_version} extra={len(info.extra)} "
                f"comment={len(info.comment)} attr={info.external_attr} "
                f"date={y:04d}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}:{s:02d}"
            )
        bad = z.testzip()
        print("testzip: " + ("ok" if bad is None else "bad " + bad))
        if bad is not None:
            failures.append("CRC test failed at " + bad)

        if expected:
            names = z.namelist()
            if names != [name for name, _ in expected]:
                failures.append(f"names {names} != {[name for name, _ in expected]}")
            else:
                for info, (name, content) in zip(z.infolist(), expected):
                    if info.file_size != len(content):
                        failures.append(f"{name}: size {info.file_size} != {len(content)}")
                    if info.CRC != zlib.crc32(content):
                        failures.append(f"{name}: CRC {info.CRC:08x} != {zlib.crc32(content):08x}")
                    if z.read(info) != content:
                        failures.append(f"{name}: content differs")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
