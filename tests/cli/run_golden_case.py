#!/usr/bin/env python3
"""Runs one golden case of quelvane-cli and compares what it did with what the case expects.

A case is a folder:
  args           the arguments, one per line (absent: none)
  args0          instead of args: the arguments as bytes, each ended by a NUL, for arguments
                 that hold line feeds or other control characters
  command-line   instead of args, for the Windows build: the command line after the program's
                 name, exactly as cmd.exe would hand it over (UTF-8), quotes and all; the
                 program is started with it by the driver (--driver), so that a * outside
                 quotes reaches it unexpanded and a quoted one stays quoted
  stdin          the bytes fed to standard input (absent: empty input)
  stdin-from     instead of stdin: the path of a file or device read as standard input
                 (/dev/zero: an input without end)
  files/         copied into a fresh working folder, in which the program runs
  attributes     for the Windows build: lines "NAME FLAGS" (hidden.c +h), set on the files of
                 the working folder with cmd's attrib under the emulator before the run
  sparse         lines "NAME SIZE": files of that size made in the working folder without
                 writing their bytes (a file of 2 GiB costs nothing)
  stdout-to      "/dev/full" or "closed-pipe": where standard output goes instead of a pipe
                 that is read (standard output is then not compared)
  stderr-writes  present when standard error is a socket that keeps every write apart: each
                 write must then be one whole message ("quelvane-cli: " up to its last line
                 end), so that a console never gets part of a character
  expect.stdout  the exact bytes of standard output (absent: empty)
  expect.stderr  the exact bytes of standard error (absent: empty)
  expect.exit    the exit status
  @WORK@         in command-line, expect.stdout and expect.stderr: the working folder as the
                 Windows build names it (Z: and the path, with backslashes)
  wine           present when the Windows build runs the case too
  wine-only      present when only the Windows build runs the case

Usage: run_golden_case.py [--emulator PROGRAM [--driver DRIVER]] CLI CASE_FOLDER
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile


def read(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


def describe_difference(label, expected, actual):
    """The first line that differs, shown as bytes, so CR, LF, TAB and NUL are visible."""
    exp_lines = expected.splitlines(keepends=True)
    act_lines = actual.splitlines(keepends=True)
    for number in range(max(len(exp_lines), len(act_lines))):
        exp = exp_lines[number] if number < len(exp_lines) else b"<end>"
        act = act_lines[number] if number < len(act_lines) else b"<end>"
        if exp != act:
            return (f"{label} differs at line {number + 1} "
                    f"({len(expected)} bytes expected, {len(actual)} got):\n"
                    f"  expected {exp!r}\n  actual   {act!r}")
    return f"{label} differs"


def without_emulator_notes(stderr):
    # The Wine wrapper announces the one-time making of its prefix on standard error.
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if not line.startswith(b"wine-env: "))


def windows_name(path):
    """The path as the Windows build under Wine names it: the host's root is drive Z:."""
    return b"Z:" + os.fsencode(path).replace(b"/", b"\\")


def run(cli, case, emulator, driver):
    command_line = read(os.path.join(case, "command-line"), None)
    if os.path.exists(os.path.join(case, "args0")):
        args = read(os.path.join(case, "args0")).split(b"\0")[:-1]
    else:
        args = read(os.path.join(case, "args")).decode("utf-8").splitlines()
    stdin = read(os.path.join(case, "stdin"))
    stdin_from = read(os.path.join(case, "stdin-from")).decode().strip()
    stdout_to = read(os.path.join(case, "stdout-to")).decode().strip()
    expected_exit = int(read(os.path.join(case, "expect.exit")).decode().strip())
    command = ([os.path.abspath(emulator)] if emulator else []) + [cli] + args
    if any(isinstance(a, bytes) for a in args):
        command = [os.fsencode(c) for c in command]

    with tempfile.TemporaryDirectory(prefix="quelvane-cli-case-") as work, \
            tempfile.TemporaryDirectory(prefix="quelvane-cli-line-") as line_folder:
        if command_line is not None:
            # Kept out of the working folder, where a wildcard would find it. Wine sees the
            # host's root as drive Z:.
            if not (emulator and driver):
                print(f"FAIL {os.path.basename(case)}: a command-line case needs --driver")
                return 1
            line_file = os.path.join(line_folder, "command-line")
            with open(line_file, "wb") as f:
                f.write(b'"Z:' + os.fsencode(cli) + b'" '
                        + command_line.rstrip(b"\r\n").replace(b"@WORK@", windows_name(work)))
            command = [os.path.abspath(emulator), driver, "Z:" + line_file]
            args = [command_line.decode("utf-8").strip()]
        files = os.path.join(case, "files")
        if os.path.isdir(files):
            shutil.copytree(files, work, dirs_exist_ok=True)
        for line in read(os.path.join(case, "attributes")).decode().splitlines():
            name, flags = line.rsplit(" ", 1)
            subprocess.run([os.path.abspath(emulator), "cmd", "/c", "attrib", flags, name],
                           cwd=work, check=True, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        for line in read(os.path.join(case, "sparse")).decode().splitlines():
            sparse_name, size = line.rsplit(" ", 1)
            with open(os.path.join(work, sparse_name), "wb") as f:
                f.truncate(int(size))
        read_end = None
        if stdout_to == "/dev/full":
            stdout = open("/dev/full", "wb")
        elif stdout_to == "closed-pipe":
            read_end, stdout = os.pipe()
            os.close(read_end)  # every write of the program now meets a closed pipe
        else:
            stdout = subprocess.PIPE
        stdin_file = open(stdin_from, "rb") if stdin_from else None
        writes = None
        stderr_to = subprocess.PIPE
        if os.path.exists(os.path.join(case, "stderr-writes")):
            writes, stderr_to = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        try:
            if stdin_file:
                completed = subprocess.run(command, cwd=work, stdin=stdin_file, stdout=stdout,
                                           stderr=stderr_to, timeout=120)
            else:
                completed = subprocess.run(command, cwd=work, input=stdin, stdout=stdout,
                                           stderr=stderr_to, timeout=120)
            if writes:
                stderr_to.close()
                packets = []
                while True:
                    packet = writes.recv(1 << 16)
                    if not packet:
                        break
                    packets.append(packet)
                writes.close()
                completed.stderr = b"".join(packets)
        finally:
            if stdin_file:
                stdin_file.close()
            if stdout_to == "/dev/full":
                stdout.close()
            elif stdout_to == "closed-pipe":
                os.close(stdout)

    failures = []
    expected_stdout = read(os.path.join(case, "expect.stdout")).replace(b"@WORK@", windows_name(work))
    expected_stderr = read(os.path.join(case, "expect.stderr")).replace(b"@WORK@", windows_name(work))
    if completed.returncode != expected_exit:
        failures.append(f"exit status {completed.returncode}, expected {expected_exit}")
    if not stdout_to:
        if completed.stdout != expected_stdout:
            failures.append(describe_difference("standard output", expected_stdout, completed.stdout))
    stderr = without_emulator_notes(completed.stderr) if emulator else completed.stderr
    if stderr != expected_stderr:
        failures.append(describe_difference("standard error", expected_stderr, stderr))
    if writes:
        for packet in packets:
            if packet.startswith(b"wine-env: "):
                continue
            if not packet.startswith(b"quelvane-cli: ") or not packet.endswith(b"\n"):
                failures.append(f"standard error: a write that is not one whole message: {packet!r}")
                break

    name = os.path.basename(os.path.normpath(case))
    if failures:
        shown = " ".join(repr(a) if isinstance(a, bytes) else a for a in args)
        print(f"FAIL {name}: quelvane-cli {shown}"
              + (f" < {stdin_from}" if stdin_from else "")
              + (f" < stdin ({len(stdin)} bytes)" if stdin else ""))
        for failure in failures:
            print(failure)
        return 1
    print(f"ok {name}")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator")
    parser.add_argument("--driver")
    parser.add_argument("cli")
    parser.add_argument("case")
    options = parser.parse_args()
    return run(os.path.abspath(options.cli), os.path.abspath(options.case), options.emulator,
               options.driver)


if __name__ == "__main__":
    sys.exit(main())
