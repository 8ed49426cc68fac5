#!/usr/bin/env python3
"""Uses the release zip as a user would: makes a new Wine prefix (32-bit, Japanese locale),
unpacks the zip into C:\\ツール 表示\\ there (a space, and 表, whose second CP932 byte is the
backslash), makes a second folder C:\\作業 フォルダ\\ to start the programs from, and runs the
test program (installed_package_test.cpp) in that prefix. The prefix's processes are ended
whatever happens; the prefix is removed after a pass and kept for a look after a failure.

Usage: run_installed_package.py --zip ZIP --prefix DIR --wine-env SCRIPT --keeper EXE --test EXE
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

INSTALL_FOLDER = "ツール 表示"
START_FOLDER = "作業 フォルダ"


def main():
    parser = argparse.ArgumentParser()
    for option in ("--zip", "--prefix", "--wine-env", "--keeper", "--test"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    prefix = os.path.abspath(options.prefix)
    wine_env = os.path.abspath(options.wine_env)
    environment = dict(os.environ, QUELVANE_WINE_KEEPER=os.path.abspath(options.keeper))

    # A prefix left by an earlier run may still have a server running.
    if os.path.isdir(prefix):
        subprocess.run([wine_env, prefix, "stop"], env=environment, check=False)
        shutil.rmtree(prefix)
    passed = False
    try:
        subprocess.run([wine_env, prefix, "start", "null"], env=environment, check=True)
        drive = os.path.join(prefix, "drive_c")
        with zipfile.ZipFile(options.zip) as archive:
            top = archive.namelist()[0].split("/")[0]
            archive.extractall(os.path.join(drive, INSTALL_FOLDER))
        os.makedirs(os.path.join(drive, START_FOLDER), exist_ok=True)

        programs = f"C:\\{INSTALL_FOLDER}\\{top}"
        start = f"C:\\{START_FOLDER}"
        print(f"unpacked into {programs}, starting from {start}", flush=True)
        completed = subprocess.run(
            [wine_env, prefix, "run", os.path.abspath(options.test), programs, start],
            env=environment, timeout=240)
        passed = completed.returncode == 0
    finally:
        subprocess.run([wine_env, prefix, "stop"], env=environment, check=False)
    if passed:
        shutil.rmtree(prefix, ignore_errors=True)
        for leftover in (prefix + ".lock", prefix + ".keeper"):
            if os.path.exists(leftover):
                os.remove(leftover)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
