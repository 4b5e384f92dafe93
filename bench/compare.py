#!/usr/bin/env python3
"""Whole-program workloads for kob and other terminal editors, side by side.

Each editor runs in a pseudo-terminal of 80x25 with TERM=xterm-256color. The
keys of a workload are typed one key press at a time, as a terminal sends
them, each after the editor has answered the one before (or after a short
pause when it shows nothing). The child's CPU time (user + system) and peak
the editor's peak memory (VmHWM) come from wait4 and /proc; wall time runs
from the start to the exit, less the pauses after unanswered keys. Every
figure is the median over the runs; ratios are to kob.

    python3 bench/compare.py            # builds kob, installs missing editors, writes docs/performance.md

Only the Python standard library is used; the chart is drawn by gnuplot
(installed with apt-get when missing) and skipped without it.
"""
import argparse
import fcntl
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OTHERS = ["vim", "nano", "jed", "mg", "joe", "micro"]
EDITORS = ["kob"] + OTHERS
ROWS, COLUMNS = 25, 80
ANSWER_WAIT = 0.25      # seconds to wait for the editor to answer a key
EXIT_WAIT = 120         # seconds an editor may take for one run of a workload

W1_LINES = 100_000
W3_LINES = 1_000_000
W3_WIDTH = 1023
W4_LINES = 10_000
W4_CHARACTERS = 20_000
SCROLL_LINES = 2_000
IDLE_SECONDS = 10

# --- keys as xterm sends them -------------------------------------------------

ESC = "\x1b"


def ctrl(letter):
    return chr(ord(letter.upper()) - 64)


def alt(letter):
    return ESC + letter


# Cursor keys depend on the cursor-key mode the editor set (DECCKM).
CURSOR_KEYS = {"UP": "A", "DOWN": "B", "RIGHT": "C", "LEFT": "D", "HOME": "H", "END": "F"}
CONTROL_END = "\x1b[1;5F"


# Not a key: waits until the editor has been silent for QUIET seconds, so that
# long work is done before the next key (some editors abort it on a key).
SETTLE = "<settle>"
QUIET = 0.3


def typed(text):
    return list(text)


def encode(key, application_mode):
    if key in CURSOR_KEYS:
        return (ESC + ("O" if application_mode else "[") + CURSOR_KEYS[key]).encode()
    return key.encode("latin-1")


# --- workload files -----------------------------------------------------------


def write_w1(path):
    """7 MB of XML, 100 000 lines, "thing" once on each."""
    with open(path, "w") as out:
        for i in range(W1_LINES):
            out.write(f'  <item id="L{i:06d}" kind="thing">value {i:06d} of the sample list</item>\n')


def write_w3(path):
    """1 000 000 lines of 1 023 characters: 1 GB."""
    filler = ("abcdefghij klmnopqrst uvwxyz0123 " * 40)[: W3_WIDTH - 9]
    block = []
    with open(path, "w") as out:
        for i in range(W3_LINES):
            block.append(f"L{i:07d} {filler}\n")
            if len(block) == 10_000:
                out.write("".join(block))
                block = []
        out.write("".join(block))


def write_w4(path):
    with open(path, "w") as out:
        for i in range(W4_LINES):
            out.write(f"L{i:05d} the quick brown fox jumps over the lazy dog, line {i:05d}\n")


MARKS = {"w1": b"L000000", "w3": b"L0000000", "w4": b"L00000"}

# --- the editors --------------------------------------------------------------


def kob_config(directory):
    """The shipped configuration when the repository has it, else a small one
    with the keys the workloads use. Returns (EPATH, whether shipped)."""
    shipped = os.path.join(ROOT, "config", "e_config.dat")
    if os.path.exists(shipped):
        return os.path.join(ROOT, "config") + "/", True
    lines = [
        "menuON = 1", "statusON = 1", "borderON = 1",
        "curLeft = 0 0x4B", "curRight = 0 0x4D", "curUp = 0 0x48", "curDown = 0 0x50",
        "fileEnd = 2 0x75", "TabFwd = 0x09", "Enter = 0x0D", "BackSpc = 0x08",
        "menu3 = 4 0x1F", "ConfExit = 4 0x2D", "escape = 0x1B",
    ]
    epath = os.path.join(directory, "kobconfig") + "/"
    os.makedirs(epath, exist_ok=True)
    with open(epath + "e_config.dat", "w") as out:
        out.write("\n".join(lines) + "\n")
    return epath, False


def kob_workloads():
    # The "not saved" box: Right moves from Yes to No.
    quit_unsaved = [alt("x"), "RIGHT", "\r"]
    return {
        "w1": [CONTROL_END, alt("x")],
        # Search menu, Change..., the two fields, the Change All button, the
        # "Change complete" box.
        "w2": [alt("s"), "DOWN", "DOWN", "\r"] + typed("thing") + ["\t"] + typed("thang") + ["\t", "\t", "\t", "\r", SETTLE, "\r"]
        + quit_unsaved,
        "w3": ["x"] + quit_unsaved,
        "w4": w4_keys("DOWN", "UP") + quit_unsaved,
        "scroll": ["DOWN"] * SCROLL_LINES + [alt("x")],
        "still": [alt("x")],
        "w4base": w4_keys("DOWN", "UP", typing=False) + [alt("x")],
    }


def w4_keys(down, up, typing=True):
    """To the middle of the first line; then one character, Left, and the next
    line: down the file, then up it. Without typing (the comparison run for
    the bytes per character) the same key presses without the characters,
    but every other Left a Right: Left alone would walk the cursor to the
    start of the line, where editors answer it differently, or not at all."""
    keys = ["RIGHT"] * 30
    for step in range(W4_CHARACTERS):
        forwards = step < W4_CHARACTERS // 2
        if typing:
            keys += ["x", "LEFT"]
        else:
            keys.append("LEFT" if step % 2 == 0 else "RIGHT")
        keys.append(down if forwards else up)
    return keys


def editor_setups(tmp, kob_binary):
    epath, shipped = kob_config(tmp)

    vim_quit = typed(":q!\r")
    vim_insert_end = [ESC] + vim_quit
    mg_quit = [ctrl("x") + ctrl("c"), "n", *typed("yes\r")]
    setups = {
        "kob": {
            "command": [kob_binary],
            "env": {"EPATH": epath, "KOB_NOMOUSE": "1"},
            "keys": kob_workloads(),
            "note": "shipped configuration" if shipped else "configuration written by the script",
        },
        # Vim as it starts without a vimrc (no plugins, no swap file), with
        # the short key-code wait of defaults.vim.
        "vim": {
            "command": ["vim", "-N", "-u", "NONE", "-i", "NONE", "-n", "--cmd", "set ttimeout ttimeoutlen=100"],
            "keys": {
                "w1": ["G"] + typed(":q\r"),
                "w2": typed(":%s/thing/thang/g\r") + [SETTLE] + vim_quit,
                "w3": ["i", "x"] + vim_insert_end,
                "w4": ["i"] + w4_keys("DOWN", "UP") + vim_insert_end,
                "scroll": ["DOWN"] * SCROLL_LINES + typed(":q\r"),
                "still": typed(":q\r"),
                "w4base": w4_keys("DOWN", "UP", typing=False) + typed(":q\r"),
            },
        },
        "nano": {
            "command": ["nano", "--ignorercfiles"],
            "keys": {
                "w1": [alt("/"), ctrl("x")],
                "w2": [ctrl("\\")] + typed("thing\r") + typed("thang\r") + ["a", SETTLE, ctrl("x"), "n"],
                "w3": ["x", ctrl("x"), "n"],
                "w4": w4_keys("DOWN", "UP") + [ctrl("x"), "n"],
                "scroll": ["DOWN"] * SCROLL_LINES + [ctrl("x")],
                "still": [ctrl("x")],
                "w4base": w4_keys("DOWN", "UP", typing=False) + [ctrl("x")],
            },
        },
        "jed": {
            "command": ["jed"],
            "keys": {
                "w1": [alt(">"), ctrl("x") + ctrl("c")],
                "w2": [alt("%")] + typed("thing\r") + typed("thang\r") + ["!", SETTLE, ctrl("x") + ctrl("c"), "n", *typed("yes\r")],
                "w3": ["x", ctrl("x") + ctrl("c"), "n", *typed("yes\r")],
                "w4": w4_keys("DOWN", "UP") + [ctrl("x") + ctrl("c"), "n", *typed("yes\r")],
                "scroll": ["DOWN"] * SCROLL_LINES + [ctrl("x") + ctrl("c")],
                "still": [ctrl("x") + ctrl("c")],
                "w4base": w4_keys("DOWN", "UP", typing=False) + [ctrl("x") + ctrl("c")],
            },
        },
        "mg": {
            "command": ["mg", "-n"],
            "keys": {
                "w1": [alt(">"), ctrl("x") + ctrl("c")],
                "w2": [alt("%")] + typed("thing\r") + typed("thang\r") + ["!", SETTLE] + mg_quit,
                "w3": ["x"] + mg_quit,
                "w4": w4_keys("DOWN", "UP") + mg_quit,
                "scroll": ["DOWN"] * SCROLL_LINES + [ctrl("x") + ctrl("c")],
                "still": [ctrl("x") + ctrl("c")],
                "w4base": w4_keys("DOWN", "UP", typing=False) + [ctrl("x") + ctrl("c")],
            },
        },
        "joe": {
            "command": ["joe", "-nolocks"],
            "keys": {
                "w1": [ctrl("k") + "v", ctrl("c")],
                "w2": [ctrl("k") + "f"] + typed("thing\r") + typed("r\r") + typed("thang\r") + ["r", SETTLE, ctrl("k") + "q", "n"],
                "w3": ["x", ctrl("k") + "q", "n"],
                "w4": w4_keys("DOWN", "UP") + [ctrl("k") + "q", "n"],
                "scroll": ["DOWN"] * SCROLL_LINES + [ctrl("c")],
                "still": [ctrl("c")],
                "w4base": w4_keys("DOWN", "UP", typing=False) + [ctrl("c")],
            },
        },
        "micro": {
            "command": ["micro"],
            "keys": {
                "w1": [CONTROL_END, ctrl("q")],
                "w2": [ctrl("e")] + typed("replaceall thing thang\r") + [SETTLE, ctrl("q"), "n"],
                "w3": ["x", ctrl("q"), "n"],
                "w4": w4_keys("DOWN", "UP") + [ctrl("q"), "n"],
                "scroll": ["DOWN"] * SCROLL_LINES + [ctrl("q")],
                "still": [ctrl("q")],
                "w4base": w4_keys("DOWN", "UP", typing=False) + [ctrl("q")],
            },
        },
    }
    return setups


def fresh_home(directory):
    """A new home for each run: no editor finds the user's settings, nor a
    position it remembered from the run before. The homes share one folder
    beside the files, so that the files' folder stays as small as a user's."""
    homes = os.path.join(directory, "homes")
    os.makedirs(homes, exist_ok=True)
    home = tempfile.mkdtemp(prefix="home", dir=homes)
    return {"HOME": home, "MICRO_CONFIG_HOME": os.path.join(home, "micro")}


# --- running one editor in a pty ---------------------------------------------

QUERY_ANSWERS = [
    (b"\x1b[6n", b"\x1b[1;1R"),          # cursor position report
    (b"\x1b[c", b"\x1b[?62;22c"),         # primary device attributes
    (b"\x1b[>c", b"\x1b[>41;379;0c"),     # secondary device attributes
]


class Run:
    def __init__(self, command, env, mark, directory):
        self.mark = mark
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        environment = dict(os.environ)
        environment.update({"TERM": "xterm-256color", "LINES": str(ROWS), "COLUMNS": str(COLUMNS)})
        environment.update(env)
        # posix_spawn (vfork and exec) rather than fork: a forked child of this
        # script would count the tearing down of the script's copied address
        # space, some milliseconds, as the editor's CPU time. Opening the pty
        # as the new session's leader makes it the controlling terminal.
        self.started = time.monotonic()
        here = os.getcwd()
        os.chdir(directory)
        pid = None
        try:
            pid = os.posix_spawnp(command[0], command, environment, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1),
                (os.POSIX_SPAWN_DUP2, 0, 2),
            ])
        finally:
            os.chdir(here)
            if pid is None:  # not found or not runnable: the caller counts the run as failed
                os.close(master)
                os.close(slave)
        os.close(slave)
        self.pid, self.master = pid, master
        self.output_bytes = 0
        self.tail = b""
        self.application_keys = False
        self.marked = False
        self.waited = 0.0  # time spent waiting on a silent editor, left out of the wall time
        self.peak = 0  # VmHWM in kB, sampled while the editor runs

    def read_some(self, timeout):
        """Reads what the editor wrote within timeout; the number of bytes."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return 0
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:
            return -1
        if not data:
            return -1
        self.output_bytes += len(data)
        window = self.tail[-16:] + data
        for query, answer in QUERY_ANSWERS:
            if query in window[-len(data) - len(query) + 1:]:
                os.write(self.master, answer)
        modes = re.findall(rb"\x1b\[\?1([hl])", window)
        if modes:
            self.application_keys = modes[-1] == b"h"
        self.marked = self.marked or self.mark in self.tail[-len(self.mark):] + data
        self.tail = (self.tail + data)[-4096:]
        return len(data)

    def sample_peak(self):
        """The editor's own high-water mark: ru_maxrss would also count this
        script's memory, which the child had before it ran the editor. Read
        only once the editor has drawn, so surely after the exec."""
        if not self.marked:
            return
        try:
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        self.peak = max(self.peak, int(line.split()[1]))
                        return
        except OSError:
            pass

    def drain(self):
        while self.read_some(0) > 0:
            pass

    def wait_for_mark(self, limit):
        deadline = time.monotonic() + limit
        while not self.marked:
            self.sample_peak()
            if time.monotonic() > deadline or self.read_some(0.5) < 0:
                return False
        return True

    def press(self, key):
        self.sample_peak()
        if key == SETTLE:
            # Not left out of the wall time: the editor may still be working
            # without showing it.
            while self.read_some(QUIET) > 0:
                pass
            return
        self.drain()
        os.write(self.master, encode(key, self.application_keys))
        if self.read_some(ANSWER_WAIT) > 0:
            self.drain()
        else:
            self.waited += ANSWER_WAIT

    def finish(self, limit):
        """Reads until the editor exits; returns (cpu, wall, peak KB) or None."""
        deadline = time.monotonic() + limit
        while True:
            self.sample_peak()
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                wall = time.monotonic() - self.started - self.waited
                self.drain()
                os.close(self.master)
                if not os.WIFEXITED(status):
                    return None
                return usage.ru_utime + usage.ru_stime, wall, self.peak or usage.ru_maxrss
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.wait4(self.pid, 0)
                os.close(self.master)
                return None
            if self.read_some(0.05) < 0:
                time.sleep(0.01)

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_workload(setup, workload, path, mark):
    # A name relative to the file's directory: kob takes arguments that begin
    # with "/" for switches, as DOS programs do.
    env = {**fresh_home(os.path.dirname(path)), **setup.get("env", {})}
    try:
        run = Run(setup["command"] + [os.path.basename(path)], env, mark, os.path.dirname(path))
    except OSError:
        return None
    if not run.wait_for_mark(EXIT_WAIT):
        run.finish(1)
        return None
    for key in setup["keys"][workload]:
        run.press(key)
    result = run.finish(EXIT_WAIT)
    if result is None:
        return None
    cpu, wall, peak = result
    return {"cpu": cpu, "wall": wall, "peak": peak * 1024, "bytes": run.output_bytes}


def run_idle(setup, path, mark):
    """CPU share of an editor left alone for IDLE_SECONDS after it is ready."""
    env = {**fresh_home(os.path.dirname(path)), **setup.get("env", {})}
    try:
        run = Run(setup["command"] + [os.path.basename(path)], env, mark, os.path.dirname(path))
    except OSError:
        return None
    if not run.wait_for_mark(60):
        run.finish(1)
        return None
    deadline = time.monotonic() + 1
    while time.monotonic() < deadline:
        run.read_some(0.1)
    before, start = run.cpu_seconds(), time.monotonic()
    while time.monotonic() - start < IDLE_SECONDS:
        run.read_some(0.5)
    share = (run.cpu_seconds() - before) / (time.monotonic() - start)
    for key in setup["keys"]["still"]:
        run.press(key)
    run.finish(60)
    return share


# --- the report ---------------------------------------------------------------

WORKLOADS = [
    ("w1", "W1 open 7 MB XML, go to end, exit"),
    ("w2", "W2 Change All 100 000 words, exit"),
    ("w3", "W3 open 1 GB, type a character, exit"),
    ("w4", "W4 type 20 000 characters in lines"),
]


def median(values):
    return statistics.median(values) if values else None


def fmt_seconds(value):
    return "—" if value is None else (f"{value:.3f}" if value < 10 else f"{value:.1f}")


def fmt_ratio(value, base):
    if value is None or not base:
        return "—"
    return f"{value / base:.2f}×"


def fmt_mb(value):
    return "—" if value is None else f"{value / 1e6:.0f}"


def table(results, editors, wanted):
    lines = []
    head = "| workload | editor | CPU s | ×kob | wall s | ×kob | peak MB | ×kob |"
    lines += [head, "|---|---|---:|---:|---:|---:|---:|---:|"]
    for key, title in WORKLOADS:
        if key not in wanted:
            continue
        base = results.get(("kob", key)) or {}
        for editor in editors:
            r = results.get((editor, key))
            if r is None:
                lines.append(f"| {title} | {editor} | failed or over {EXIT_WAIT} s | | | | | |")
                continue
            lines.append(
                f"| {title} | {editor} | {fmt_seconds(r['cpu'])} | {fmt_ratio(r['cpu'], base.get('cpu'))} "
                f"| {fmt_seconds(r['wall'])} | {fmt_ratio(r['wall'], base.get('wall'))} "
                f"| {fmt_mb(r['peak'])} | {fmt_ratio(r['peak'], base.get('peak'))} |"
            )
    return "\n".join(lines)


def output_table(output, editors):
    lines = ["| editor | bytes per typed character (W4) | bytes per one-line scroll |", "|---|---:|---:|"]
    for editor in editors:
        o = output.get(editor, {})
        typing, scroll = o.get("typing"), o.get("scroll")
        lines.append(f"| {editor} | {'—' if typing is None else f'{typing:.1f}'} "
                     f"| {'—' if scroll is None else f'{scroll:.1f}'} |")
    return "\n".join(lines)


def targets(results, output, idle, file_size):
    def best_other(key):
        values = [results[(e, key)]["cpu"] for e in OTHERS if results.get((e, key))]
        return min(values) if values else None

    def kob(key, field="cpu"):
        r = results.get(("kob", key))
        return r[field] if r else None

    rows = []

    def check(name, ok, detail):
        rows.append(f"| {name} | {detail} | {'met' if ok else 'NOT met'} |")

    for key, factor, text in (("w1", 0.5, "at most half"), ("w2", 1.0, "no slower than"),
                              ("w3", 0.5, "at most half"), ("w4", 1.0, "no slower than")):
        best, mine = best_other(key), kob(key)
        ok = best is not None and mine is not None and mine <= factor * best
        check(f"{key.upper()} CPU {text} the fastest other editor", ok,
              f"kob {fmt_seconds(mine)} s, fastest other {fmt_seconds(best)} s")
    peak = kob("w3", "peak")
    check("W3 peak memory at most 1.3 × the file size", peak is not None and peak <= 1.3 * file_size,
          f"{fmt_mb(peak)} MB for a {fmt_mb(file_size)} MB file")
    typing = output.get("kob", {}).get("typing")
    check("W4 at most 64 bytes to the terminal per typed character", typing is not None and typing <= 64,
          "—" if typing is None else f"{typing:.1f} bytes")
    check("W5 idle under 1 % of one CPU", idle is not None and idle < 0.01,
          "—" if idle is None else f"{100 * idle:.3f} %")
    return "\n".join(["| target | measured | |", "|---|---|---|"] + rows)


def chart(results, editors, png):
    """CPU time of each editor relative to kob, one group of bars per workload."""
    gnuplot = shutil.which("gnuplot")
    if not gnuplot and os.geteuid() == 0:
        subprocess.run(["apt-get", "install", "-y", "-q", "gnuplot-nox"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        gnuplot = shutil.which("gnuplot")
    if not gnuplot:
        return False
    data = png + ".dat"
    with open(data, "w") as out:
        out.write("workload " + " ".join(editors) + "\n")
        for key, title in WORKLOADS:
            base = (results.get(("kob", key)) or {}).get("cpu")
            values = []
            for editor in editors:
                r = results.get((editor, key))
                values.append(f"{r['cpu'] / base:.4f}" if r and base else "NaN")
            out.write(f'"{key.upper()}" ' + " ".join(values) + "\n")
    script = f"""
set terminal pngcairo size 960,480 font "DejaVu Sans,10"
set output "{png}"
set title "CPU time relative to kob (lower is faster; log scale)"
set style data histogram
set style histogram cluster gap 1
set style fill solid 0.9 border -1
set logscale y
set yrange [0.5:*]
set ylabel "× kob's CPU time"
set key outside right
set grid ytics
plot for [i=2:{len(editors) + 1}] "{data}" using i:xtic(1) title columnheader(i)
"""
    done = subprocess.run([gnuplot], input=script.encode(), stderr=subprocess.DEVNULL).returncode == 0
    os.unlink(data)
    return done


def install_missing(editors):
    missing = [e for e in editors if e != "kob" and not shutil.which(e)]
    if not missing:
        return
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    print("installing", " ".join(missing), file=sys.stderr)
    subprocess.run(prefix + ["apt-get", "install", "-y", "-q"] + missing, stdout=subprocess.DEVNULL)


def build_kob():
    build = os.path.join(ROOT, "build-bench")
    if not os.path.exists(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "kob"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "kob")


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} CPUs, Linux {os.uname().release}"


def versions():
    commands = {
        "vim": ["vim", "--version"], "nano": ["nano", "--version"], "jed": ["jed", "--version"],
        "joe": ["dpkg-query", "-W", "-f=${Version}", "joe"], "mg": ["dpkg-query", "-W", "-f=${Version}", "mg"],
        "micro": ["micro", "--version"],
    }
    found = {}
    for editor, command in commands.items():
        try:
            text = subprocess.run(command, capture_output=True, text=True, timeout=10).stdout
        except (OSError, subprocess.TimeoutExpired):
            continue
        first = text.strip().splitlines()[0] if text.strip() else ""
        found[editor] = first.strip()
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--editors", default=",".join(EDITORS))
    parser.add_argument("--workloads", default="w1,w2,w3,w4,w5")
    parser.add_argument("--kob", help="the kob binary (default: build it in build-bench/)")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "performance.md"))
    args = parser.parse_args()
    editors = [e for e in args.editors.split(",") if e]
    wanted = args.workloads.split(",")
    install_missing(editors)
    kob_binary = os.path.abspath(args.kob) if args.kob else build_kob()

    # /var/tmp: meant for large files and, unlike /tmp, not in memory on many
    # systems (nor crowded with other programs' entries); TMPDIR overrides it.
    base = os.environ.get("TMPDIR") or ("/var/tmp" if os.path.isdir("/var/tmp") else None)
    tmp = tempfile.mkdtemp(prefix="kobcompare", dir=base)
    try:
        paths = {"w1": os.path.join(tmp, "items.xml"), "w3": os.path.join(tmp, "huge.txt"),
                 "w4": os.path.join(tmp, "lines.txt")}
        write_w1(paths["w1"])
        write_w4(paths["w4"])
        if "w3" in wanted:
            write_w3(paths["w3"])
        os.sync()  # the files' write-back would otherwise run during the first workloads
        setups = editor_setups(tmp, kob_binary)
        files = {"w1": "w1", "w2": "w1", "w3": "w3", "w4": "w4"}
        results, output, samples, failed = {}, {}, {}, set()
        for key, _ in WORKLOADS:
            if key not in wanted:
                continue
            for run in range(args.runs):
                # Interleaved, so that a busy moment hurts every editor alike; each
                # round starts with the next editor, so that none always runs first.
                start = run % len(editors)
                for editor in editors[start:] + editors[:start]:
                    if (editor, key) in failed:
                        continue  # one failed or overlong run is enough
                    f = files[key]
                    r = run_workload(setups[editor], key, paths[f], MARKS[f])
                    print(f"{key} {editor} run {run + 1}: {r}", file=sys.stderr, flush=True)
                    if r:
                        samples.setdefault((editor, key), []).append(r)
                    else:
                        failed.add((editor, key))
                        samples.pop((editor, key), None)
        for (editor, key), runs in samples.items():
            results[(editor, key)] = {field: median([r[field] for r in runs]) for field in runs[0]}
        if "w4" in wanted:
            for editor in editors:
                w4 = results.get((editor, "w4"))
                base = run_workload(setups[editor], "w4base", paths["w4"], MARKS["w4"])
                if w4 and base:
                    output.setdefault(editor, {})["typing"] = (w4["bytes"] - base["bytes"]) / W4_CHARACTERS
                still = run_workload(setups[editor], "still", paths["w4"], MARKS["w4"])
                scroll = run_workload(setups[editor], "scroll", paths["w4"], MARKS["w4"])
                if still and scroll:
                    output.setdefault(editor, {})["scroll"] = (scroll["bytes"] - still["bytes"]) / (
                        SCROLL_LINES - (ROWS - 3))
        idle = None
        if "w5" in wanted and "kob" in editors:
            shares = [run_idle(setups["kob"], paths["w4"], MARKS["w4"]) for _ in range(args.runs)]
            idle = median([s for s in shares if s is not None])
        file_size = os.path.getsize(paths["w3"]) if os.path.exists(paths["w3"]) else W3_LINES * (W3_WIDTH + 1)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    main_table = table(results, editors, wanted)
    report = [
        main_table, "",
        output_table(output, editors), "",
        f"W5: kob idle for {IDLE_SECONDS} s used "
        + ("—" if idle is None else f"{100 * idle:.3f} % of one CPU") + f" (median of {args.runs}).", "",
        targets(results, output, idle, file_size),
    ]
    print("\n".join(report))
    write_document(args.out, report, setups, editors, args.runs, results)


RESULTS_END = "<!-- end of the generated results -->\n"


def write_document(path, report, setups, editors, runs, results):
    png = os.path.join(os.path.dirname(path), "performance.png")
    has_chart = chart(results, editors, png)
    found = versions()
    lines = [
        "# Performance",
        "",
        "kob against other terminal editors on the same machine in one run. Each editor runs in a",
        "pseudo-terminal of 80×25 with `TERM=xterm-256color`; the keys of a workload are typed one key",
        "press at a time as xterm sends them, each after the editor has answered the one before.",
        f"Figures are medians over {runs} runs: CPU time (user + system of the editor, from `wait4`),",
        "wall time from start to exit (less the pauses after keys the editor did not answer), and peak",
        "memory (the editor's `VmHWM`, read from `/proc` while it runs: `ru_maxrss` would include the",
        "script's own memory, which the child holds until it runs the editor); ×kob is the ratio to kob.",
        "The runs take turns: one run of each editor, round after round, each round starting with the",
        "next editor; they begin once the workload files are on disk.",
        "",
        "Run it (builds kob in `build-bench/`, installs missing editors with apt-get, needs about 2 GB",
        "of space in the temporary directory and takes about half an hour):",
        "",
        "    python3 bench/compare.py",
        "",
        "`--runs N`, `--editors kob,vim`, `--workloads w1,w2` narrow a run; `--kob PATH` takes a",
        "built binary. The microbenchmarks of the editor's hot parts are `build/kob_bench`.",
        "",
        "## Workloads",
        "",
        f"- W1: a 7 MB XML file of {W1_LINES:,} lines holding \"thing\" {W1_LINES:,} times: open it, go to",
        "  its end, exit.",
        "- W2: the same file: change every \"thing\" into \"thang\" (kob: Change All), exit without saving.",
        f"- W3: a 1 GB file of {W3_LINES:,} lines of {W3_WIDTH:,} characters: open it, type one character",
        "  at the start, exit without saving.",
        f"- W4: a {W4_LINES:,}-line file: {W4_CHARACTERS:,} times type a character in the middle of a line,",
        "  Left, and go to the next line (down the file, then up it); exit without saving.",
        f"- W5: kob left alone for {IDLE_SECONDS} seconds.",
        "- Bytes to the terminal per typed character: W4's output less that of the same key presses",
        "  without the characters (every other Left a Right, so that the cursor stays in the middle",
        "  of the lines), per character: the answer to the character alone; per one-line scroll: Down pressed",
        f"  {SCROLL_LINES:,} times less a plain start and exit, per line scrolled.",
        "",
        "## Results",
        "",
        f"Machine: {machine()}.",
        "",
    ]
    if has_chart:
        lines += ["![CPU time relative to kob](performance.png)", ""]
    lines += report
    lines += ["", "## Editors", "", "| editor | version | started as |", "|---|---|---|"]
    for editor in editors:
        s = setups[editor]
        command = " ".join(os.path.basename(s["command"][0]) if i == 0 else part
                           for i, part in enumerate(s["command"]))
        version = "this repository" if editor == "kob" else found.get(editor, "")
        note = f" ({s['note']})" if s.get("note") else ""
        lines.append(f"| {editor} | {version} | `{command} FILE`{note} |")
    lines.append("")
    generated = "\n".join(lines)
    # What follows the results in the document (the profile, the notes) is
    # written by hand and kept.
    kept = ""
    if os.path.exists(path):
        with open(path) as existing:
            text = existing.read()
        if RESULTS_END in text:
            kept = text[text.index(RESULTS_END) + len(RESULTS_END):]
    with open(path, "w") as out:
        out.write(generated + RESULTS_END + kept)


if __name__ == "__main__":
    main()
