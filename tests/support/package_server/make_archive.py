#!/usr/bin/env python3
"""Writes a package archive for the tests.

make_archive.py OUT [--raw] [--garbage] ENTRY...
ENTRY is type:name[:data] with type file, dir, symlink (data = target),
hardlink (data = target) or zeros (data = byte count). --raw writes the tar
without gzip; --garbage writes gzip of bytes that are no tar.
"""
import gzip
import io
import sys
import tarfile


def main():
    out = sys.argv[1]
    rest = sys.argv[2:]
    raw = "--raw" in rest
    garbage = "--garbage" in rest
    entries = [e for e in rest if not e.startswith("--")]
    if garbage:
        data = b"this is no tar archive" * 100
    else:
        buf = io.BytesIO()
        with tarfile.open(fileobj=buf, mode="w", format=tarfile.GNU_FORMAT) as tar:
            for e in entries:
                kind, name, *more = e.split(":", 2)
                payload = more[0] if more else ""
                info = tarfile.TarInfo(name)
                if kind == "file":
                    body = payload.encode()
                    info.size = len(body)
                    tar.addfile(info, io.BytesIO(body))
                elif kind == "zeros":
                    info.size = int(payload)
                    tar.addfile(info, io.BytesIO(bytes(info.size)))
                elif kind == "dir":
                    info.type = tarfile.DIRTYPE
                    tar.addfile(info)
                elif kind == "symlink":
                    info.type = tarfile.SYMTYPE
                    info.linkname = payload
                    tar.addfile(info)
                elif kind == "hardlink":
                    info.type = tarfile.LNKTYPE
                    info.linkname = payload
                    tar.addfile(info)
        data = buf.getvalue()
    with open(out, "wb") as f:
        f.write(data if raw else gzip.compress(data))


if __name__ == "__main__":
    main()
