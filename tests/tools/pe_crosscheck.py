#!/usr/bin/python3
"""Compares `korvane-device version` with the pefile module on real DLLs.

usage: pe_crosscheck.py KORVANE_DEVICE DLL...

Prints both outputs for each file and exits 1 when they differ. Skips
(exit 0, with a note) when pefile is not installed.
"""
import subprocess
import sys

try:
    import pefile
except ImportError:
    print("pefile not installed: skipped")
    sys.exit(0)


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def text_of(raw):
    return raw.decode("utf-8", "replace") if isinstance(raw, bytes) else str(raw)


def pefile_lines(path):
    """The lines `version` should print, from pefile's reading."""
    try:
        pe = pefile.PE(path)
    except pefile.PEFormatError:
        return [f"{path}\t-\t(no StringFileInfo)"]
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None) or []
    infos = getattr(pe, "FileInfo", None) or []
    if not fixed and not infos:
        return [f"{path}\t-\t(no StringFileInfo)"]
    lines = []
    for index, info in enumerate(infos or [[]]):
        strings = []
        for entry in info:
            if text_of(getattr(entry, "Key", b"")) != "StringFileInfo":
                continue
            for table in entry.StringTable:
                for key, value in table.entries.items():
                    strings.append(f"{path}\t{escape(text_of(table.LangID))}\t"
                                   f"{escape(text_of(key))}\t{escape(text_of(value))}")
        lines += strings or [f"{path}\t-\t(no StringFileInfo)"]
        if index < len(fixed):
            f = fixed[index]
            lines.append(f"{path}\tFIXED\tFileVersion\t{f.FileVersionMS >> 16}."
                         f"{f.FileVersionMS & 0xFFFF}.{f.FileVersionLS >> 16}."
                         f"{f.FileVersionLS & 0xFFFF}")
    return lines


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tool, files = sys.argv[1], sys.argv[2:]
    failed = 0
    for path in files:
        ours = subprocess.run([tool, "version", path], capture_output=True,
                              text=True, check=False)
        mine = ours.stdout.splitlines()
        theirs = pefile_lines(path)
        print(f"== {path}\n-- korvane-device\n" + "\n".join(mine) +
              "\n-- pefile\n" + "\n".join(theirs))
        if ours.returncode != 0 or mine != theirs:
            print(f"MISMATCH: {path}")
            failed += 1
    print(f"crosscheck: {len(files) - failed} of {len(files)} files agree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
