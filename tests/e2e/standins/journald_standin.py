"""A stand-in for systemd's journal, for a shipped program the test cannot
give hooks: it runs the program with its stderr connected to the journal's
stream socket, as a unit's is, so that GLib sends the program's structured
entries to the journal's socket, and writes each entry it gets there as one
JSON line (its fields) to LOG.

    unshare --mount --propagation private python3 journald_standin.py LOG PROGRAM

Run in a mount namespace of its own: the sockets are where GLib looks for
them, under /run/systemd/journal/, on a /run of the namespace's own, and the
machine's /run (and a journal it may have) is never touched. The process
becomes PROGRAM (an update restart's exec keeps the same stderr, so the new
version's entries arrive too); a child keeps the sockets."""
import json
import os
import socket
import struct
import subprocess
import sys

FOLDER = "/run/systemd/journal"


def fields(datagram):
    """The fields of one entry in the journal's native protocol: KEY=value
    lines, or KEY, a newline, a 64-bit little-endian length and that many
    bytes for a value that holds a newline."""
    out = {}
    at = 0
    while at < len(datagram):
        end = datagram.index(b"\n", at)
        line = datagram[at:end]
        if b"=" in line:
            key, value = line.split(b"=", 1)
            at = end + 1
        else:
            key = line
            (size,) = struct.unpack_from("<Q", datagram, end + 1)
            value = datagram[end + 9:end + 9 + size]
            at = end + 9 + size + 1
        out[key.decode()] = value.decode(errors="replace")
    return out


def serve(log, entries, stream):
    with open(log, "a", buffering=1) as out:
        while True:
            data = entries.recv(1 << 20)
            out.write(json.dumps(fields(data)) + "\n")


def main():
    log, program = sys.argv[1], sys.argv[2]
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/run"], check=True)
    os.makedirs(FOLDER)
    entries = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    entries.bind(os.path.join(FOLDER, "socket"))
    entries.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.path.join(FOLDER, "stdout"))
    listener.listen(1)
    stderr = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    stderr.connect(os.path.join(FOLDER, "stdout"))
    stream, _ = listener.accept()
    if os.fork() == 0:
        # What the program writes to stderr itself is read and dropped, so
        # that it never blocks on a full socket.
        if os.fork() == 0:
            while stream.recv(1 << 16):
                pass
            os._exit(0)
        serve(log, entries, stream)
        os._exit(0)
    os.dup2(stderr.fileno(), 2)
    for s in (entries, listener, stderr, stream):
        s.close()
    os.execv(program, [program])


if __name__ == "__main__":
    main()
