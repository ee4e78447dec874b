"""Finding and ending the processes a test started, by process id.

A process tree is followed through /proc: the parent of each process, and its
session, since a child whose parent has ended is adopted elsewhere but keeps
the session it was started in.
"""
import ctypes
import os
import signal
import time

_PR_SET_CHILD_SUBREAPER = 36


def stat(pid):
    """What /proc says of a process, or None once it is gone: its command
    `name`, `parent` and `session` ids, `state` letter and `cpu_ticks` (user
    and system time, its own and its waited-for children's, in clock ticks)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            text = f.read()
    except OSError:
        return None
    # The command name may hold spaces and brackets; the fields after it do not.
    end = text.rindex(b")")
    fields = text[end + 2:].split()
    return {"name": text[text.index(b"(") + 1:end].decode(errors="replace"),
            "state": fields[0].decode(), "parent": int(fields[1]), "session": int(fields[3]),
            "cpu_ticks": sum(int(x) for x in fields[11:15])}


def stats(pids):
    """`stat` of each of `pids` that is still there, by id."""
    out = {}
    for pid in pids:
        found = stat(pid)
        if found:
            out[pid] = found
    return out


def _all_processes():
    return stats(int(name) for name in os.listdir("/proc") if name.isdigit())


def tree(roots=(), sessions=()):
    """The ids of `roots`, of every process in one of `sessions`, and of all
    their descendants."""
    processes = _all_processes()
    children = {}
    for pid, found_stat in processes.items():
        children.setdefault(found_stat["parent"], []).append(pid)
    found = {pid for pid in roots if pid in processes}
    found |= {pid for pid, found_stat in processes.items() if found_stat["session"] in sessions}
    todo = list(found)
    while todo:
        for child in children.get(todo.pop(), []):
            if child not in found:
                found.add(child)
                todo.append(child)
    return found


def descendants(pid=None):
    """Every process below `pid` (this process by default)."""
    pid = os.getpid() if pid is None else pid
    return tree(roots=[pid]) - {pid}


def _reap(pids):
    """Collects the exit status of those that are this process's children, so
    no zombie stays behind; others are their parent's business."""
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def end(find, grace=2.0):
    """Ends every process `find()` returns, by id: a polite SIGTERM first,
    then SIGKILL for what is left. `find` is asked again each round, so a
    process started meanwhile (a web process, a bus service) is ended too.
    Returns the ids still running at the end (none, normally)."""
    pids = set()
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 10.0)):
        signalled = set()
        deadline = time.monotonic() + wait
        while True:
            found = find()
            _reap(found)
            pids = alive(found)
            if not pids:
                return pids
            if time.monotonic() > deadline:
                break
            for pid in pids - signalled:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            if sig == signal.SIGTERM:
                signalled |= pids
            time.sleep(0.05)
    return pids


def alive(pids):
    """Those of `pids` that still run (zombies do not)."""
    return {pid for pid, found in stats(pids).items() if found["state"] != "Z"}


def become_subreaper():
    """Makes this process the adopter of its orphaned descendants (a bus that
    a launcher left behind, say), so that they stay findable by `descendants`."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def describe(pids):
    """Each of `pids` with its command line, for messages."""
    out = []
    for pid in sorted(pids):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            command = "(gone)"
        out.append("%d %s" % (pid, command[:120]))
    return "; ".join(out)


def smaps_rollup(pid):
    """The KiB fields of a process's smaps_rollup ("Pss", "Rss", "Anonymous",
    ...), empty once it is gone."""
    out = {}
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                words = line.split()
                if len(words) == 3 and words[0].endswith(":") and words[2] == "kB":
                    out[words[0][:-1]] = int(words[1])
    except OSError:
        pass
    return out


def rollup_kib(pids, field):
    """One field of smaps_rollup in KiB for each of `pids` that has it, by id."""
    out = {}
    for pid in pids:
        value = smaps_rollup(pid).get(field)
        if value is not None:
            out[pid] = value
    return out


def cpu_seconds(pids):
    """CPU time each of `pids` has used so far (user and system), in seconds,
    by id; those already gone are left out."""
    ticks = os.sysconf("SC_CLK_TCK")
    out = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid, "rb") as f:
                text = f.read()
        except OSError:
            continue
        fields = text[text.rindex(b")") + 2:].split()
        out[pid] = (int(fields[11]) + int(fields[12])) / ticks
    return out


def busy_cores(find, seconds):
    """How many cores the processes `find()` returns kept busy on average over
    the next `seconds`: the CPU time they used meanwhile, over the time."""
    before = cpu_seconds(find())
    time.sleep(seconds)
    after = cpu_seconds(find())
    used = sum(value - before.get(pid, 0.0) for pid, value in after.items())
    return used / seconds


def memory_kib(pids):
    """Proportional set size of `pids` together, in KiB: shared pages are
    counted once across the tree."""
    return sum(rollup_kib(pids, "Pss").values())
