#!/usr/bin/env python3
"""Packages the same sources from a folder whose path holds a space and Japanese characters, as a
Windows user's profile folder often does (C:\\Users\\山田 太郎), and checks that the zip has the
same SHA-256 as the one packaged from the source folder itself.

The sources are the files git tracks, as they stand in the working tree (or, outside a git
checkout, every file but build/ and dist/), copied into COPY afresh, so that the build there is
also one from the tracked files alone, as a fresh clone's is. The zip's date is the source
folder's commit's (or SOURCE_DATE_EPOCH when set), as scripts/package takes it there. The
release tree alone is built there, not the test trees: the bytes a user gets are what must not
depend on the folder, and a release build takes a few seconds where the test trees take minutes.

Usage: package_elsewhere.py --source-dir DIR --first SUMS --copy DIR --out DIR
"""
import argparse
import os
import shutil
import subprocess
import sys


def source_files(source_dir):
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=source_dir, capture_output=True)
    if listed.returncode == 0:
        return [name for name in listed.stdout.decode("utf-8").split("\0")
                if name and os.path.lexists(os.path.join(source_dir, name))]
    files = []
    for folder, subfolders, names in os.walk(source_dir):
        if folder == source_dir:
            subfolders[:] = [s for s in subfolders if s not in ("build", "dist", ".git")]
        files += [os.path.relpath(os.path.join(folder, n), source_dir) for n in names]
    return files


def fresh_copy(copy, source_dir, files):
    if os.path.isdir(copy):
        shutil.rmtree(copy)
    for name in files:
        target = os.path.join(copy, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source_dir, name), target, follow_symlinks=False)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source-dir", "--first", "--copy", "--out"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    source_dir = os.path.realpath(options.source_dir)
    copy = os.path.abspath(options.copy)

    fresh_copy(copy, source_dir, source_files(source_dir))
    environment = dict(os.environ)
    if "SOURCE_DATE_EPOCH" not in environment:
        commit = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=source_dir,
                                capture_output=True, text=True)
        if commit.returncode == 0 and commit.stdout.strip():
            environment["SOURCE_DATE_EPOCH"] = commit.stdout.strip()
    subprocess.run([sys.executable, os.path.join(copy, "scripts", "package"),
                    "--out", os.path.abspath(options.out)], cwd=copy, env=environment,
                   check=True, stdout=subprocess.DEVNULL)

    with open(options.first, encoding="ascii") as first, \
            open(os.path.join(options.out, "SHA256SUMS"), encoding="ascii") as second:
        here, there = first.read(), second.read()
    print(f"from {source_dir}: {here.strip()}\nfrom {copy}: {there.strip()}")
    if here != there:
        print("FAIL: the zip depends on the folder it is built in")
        return 1
    print("ok: the same zip from both folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
