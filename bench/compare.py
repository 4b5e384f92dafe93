#!/usr/bin/env python3
"""Whole-program workloads for kob and eight other terminal editors, side by side.

Each editor runs in a pseudo-terminal (80x25 unless a workload says otherwise,
TERM=xterm-256color, LC_ALL=C.UTF-8) with a fresh home that holds its settings.
The keys of a workload are typed one key press at a time, as xterm sends them,
each once the editor is idle: for a moment it has written nothing, read all its
input, used no CPU to speak of and none of its threads is running
(/proc/PID/task/*/stat and schedstat). Figures of a run:

- CPU: user + system time of the editor, from wait4;
- wall: the time the editor worked: from its start to the end of its start-up
  work, from each key to the end of that key's work (its last output or CPU
  use seen), from the last key to its exit; the idle waits are left out;
- peak: the editor's VmHWM, read from /proc while it runs;
- bytes: all it wrote to the terminal;
- for the timed keys: key to first output byte, and to the end of its work.

A workload that changes the file saves it, and the saved file is checked (the
replacements counted, the typed characters, the pasted text). Runs are
interleaved: one run of each editor, round after round, each round led by the
next editor. Figures are medians over the runs; ratios are to kob.

    python3 bench/compare.py       # builds kob, installs missing editors, writes docs/performance.md

Only the Python standard library is used; the chart is drawn by gnuplot
(installed with apt-get when missing) and skipped without it.
"""
import argparse
import collections
import concurrent.futures
import fcntl
import json
import multiprocessing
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
import textwrap
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED = os.path.join(ROOT, "config", "e_config.dat")
OTHERS = ["vim", "nano", "jed", "mg", "joe", "micro", "ne", "mcedit"]
FOCUS = ["kob", "vim", "nano"]  # the editors of W6, the undo and the paste
PACKAGES = {"mcedit": "mc"}
SMALL, LARGE = (25, 80), (60, 200)  # rows, columns

START_QUIET = 0.1     # idle this long after the start: some editors work on after their first screen,
KEY_QUIET = 0.0003    # after a key, the output a pty still hands on being seen in the meantime,
TIMED_QUIET = 0.005   # and before and after a timed key, so that no late byte is counted to it
IDLE_CPU = 0.02     # CPU share (plus 50 us) that still counts as idle: timer ticks

W1_LINES = 100_000
W3_LINES, W3_WIDTH = 1_000_000, 1023
W4_LINES, W4_CHARACTERS = 10_000, 20_000
BYTES_CHARACTERS = 4_000
TRACED_CHARACTERS = 1_000  # of them
SCROLL_LINES = 2_000
IDLE_SECONDS = 10
W6_LINES, W6_PRESSES = 5_000_000, 50
PASTE_LINES = 16_384  # of 64 bytes: 1 MiB
SCALE_WIDTH = 70
SCALE_SIZES = {"1MB": 10**6, "10MB": 10**7, "100MB": 10**8, "1GB": 10**9, "3GB": 3 * 10**9}
DPMI_LIMIT = 64 << 20  # kob's memory space for the file larger than it (the 100 MB one)
RESERVE = 2 * 10**9    # disk and memory left free beside a scale file

# --- keys as xterm sends them -------------------------------------------------

ESC = "\x1b"


def ctrl(letter):
    return chr(ord(letter.upper()) - 64)


def alt(letter):
    return ESC + letter


# Cursor keys depend on the cursor-key mode the editor set (DECCKM).
CURSOR_KEYS = {"UP": "A", "DOWN": "B", "RIGHT": "C", "LEFT": "D"}
C_END, C_HOME, PGDN = "\x1b[1;5F", "\x1b[1;5H", "\x1b[6~"
F2, S_F2, C_F2, F4, F5, F6, F10 = "\x1bOQ", "\x1b[1;2Q", "\x1b[1;5Q", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[21~"
A_INS, A_PGUP, A_PGDN = "\x1b[2;3~", "\x1b[5;3~", "\x1b[6;3~"
PASTE_START, PASTE_END = "\x1b[200~", "\x1b[201~"
IDLE = "<idle>"  # not a key: the editor is left alone for IDLE_SECONDS
TRACE_ON, TRACE_OFF = "<trace>", "<untrace>"  # not keys: the system calls of the presses between are counted
Timed = collections.namedtuple("Timed", "keys label")  # the last of keys is timed


def encode(key, application_mode):
    if key in CURSOR_KEYS:
        return (ESC + ("O" if application_mode else "[") + CURSOR_KEYS[key]).encode()
    return key.encode()


# --- workload files -----------------------------------------------------------


def write_lines(path, count, line):
    with open(path, "w") as out:
        for start in range(0, count, 10_000):
            out.write("".join(line(i) for i in range(start, min(count, start + 10_000))))


def xml_line(accent=""):
    return lambda i: f'  <item id="L{i:06d}" kind="thing">valu{accent or "e"} {i:06d} of the sample list</item>\n'


W3_FILLER = ("abcdefghij klmnopqrst uvwxyz0123 " * 40)[: W3_WIDTH - 9]
SCALE_FILLER = "the quick brown fox jumps over the lazy dog " * 2
PASTE_TEXT = "".join(f"P{i:06d} pasted text, the quick brown fox jumps over the lazy dog.\n"[-64:]
                     for i in range(PASTE_LINES))

NOTES = ("notes.txt", lambda p: write_lines(p, 10, lambda i: f"NOTES line {i}\n"))
# name: the files a workload opens (the first is the one it changes), and how each is written.
FILES = {
    "w1": [("items.xml", lambda p: write_lines(p, W1_LINES, xml_line()))],
    "w1u": [("items-utf8.xml", lambda p: write_lines(p, W1_LINES, xml_line("é")))],
    "w3": [("huge.txt", lambda p: write_lines(p, W3_LINES, lambda i: f"L{i:07d} {W3_FILLER}\n"))],
    "w4": [("lines.txt", lambda p: write_lines(
        p, W4_LINES, lambda i: f"L{i:05d} the quick brown fox jumps over the lazy dog, line {i:05d}\n"))],
    "w6": [("five-million.txt", lambda p: write_lines(p, W6_LINES, lambda i: f"L{i:07d} a line of five million\n")),
           NOTES],
    "paste": [("pasted.txt", lambda p: open(p, "w").close())],
}
for _label, _size in SCALE_SIZES.items():
    FILES["scale" + _label] = [(f"scale-{_label}.txt", lambda p, n=_size // SCALE_WIDTH: write_lines(
        p, n, lambda i: f"{i:09d} {SCALE_FILLER}"[: SCALE_WIDTH - 1] + "\n"))]

FILES["overlimit"] = [NOTES, FILES["scale100MB"][0]]

# --- checks of the saved files ------------------------------------------------


def same_rest(saved, original, typed):
    """The saved text is the original with the typed bytes added, at whatever place
    (past the last line too, where the editor may pad a new line with blanks)."""
    trim = lambda text: text.replace(b"\r\n", b"\n").replace(typed, b"").rstrip()
    return trim(saved) == trim(original)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_w2(saved, original):
    changed = saved.count(b"thang")
    if changed != W1_LINES or b"thing" in saved or not same_rest(saved.replace(b"thang", b"thing"), original, b"\0"):
        return f"{changed:,} of {W1_LINES:,} words changed"


def check_same(saved, original):
    if not same_rest(saved, original, b"\0"):
        return f"the file is not as it was ({saved.count(b'thang'):,} words still changed)"


def check_w3(saved_path, original_path):
    """Only the size, the start and the end: the file is 1 GB. kob with
    keepFormat = 0 writes the DOS form: 255-character pieces and CR LF."""
    def ends(path):
        with open(path, "rb") as f:
            head = f.read(10)
            f.seek(-1100, os.SEEK_END)
            return os.path.getsize(path), head, f.read().replace(b"\r", b"").replace(b"\n", b"")[-1000:]
    (size, head, tail), (original, _, original_tail) = ends(saved_path), ends(original_path)
    dos = W3_LINES * (W3_WIDTH + 2 * -(-W3_WIDTH // 255)) + 1
    if head != b"xL0000000 " or size not in (original + 1, dos) or tail != original_tail:
        return f"saved {size:,} bytes beginning {head!r}"


def check_typing(characters):
    def check(saved, original):
        added = saved.count(b"x") - original.count(b"x")
        if added != characters or not same_rest(saved, original, b"x"):
            return f"{added:,} of {characters:,} characters typed"
    return check


def check_paste(saved, original):
    if saved.replace(b"\r\n", b"\n").strip(b"\n") != PASTE_TEXT.strip("\n").encode():
        return f"saved {len(saved):,} bytes, not the {len(PASTE_TEXT):,} pasted"


def check_w6(saved, original):
    lines = saved.split(b"\n", 1000)
    if lines[0].strip(b"\r") or b"@" not in lines[999] or b"#" not in saved[-64:]:
        return "the edit, the goto or the end key did not land where expected"


# --- the editors --------------------------------------------------------------


def shipped_lines():
    with open(SHIPPED) as config:
        for line in config:
            name, _, value = line.split("!")[0].partition("=")
            if not line.startswith("*") and value.strip():
                yield name.strip(), value.split()


def binds(command):
    return any(name == command for name, _ in shipped_lines())


def shipped_setting(name):
    return next((int(value[0], 0) for key, value in shipped_lines() if key == name), 0)


def kob_variant(tmp, line):
    """The shipped configuration with one line appended; its EPATH."""
    epath = os.path.join(tmp, "kob " + line.replace(" ", "")) + "/"
    os.makedirs(epath, exist_ok=True)
    with open(SHIPPED) as shipped, open(epath + "e_config.dat", "w") as out:
        out.write(shipped.read() + line + "\n")
    return epath


def editor_table(kob, tmp):
    """How each editor is started, what its fresh home holds, its keys."""
    emacs_save = [ctrl("x") + ctrl("s"), ctrl("x") + ctrl("c")]
    emacs_replace = [alt("%"), *"thing\r", *"thang\r", "!"]
    table = {
        "kob": dict(command=[kob], env={"EPATH": os.path.join(ROOT, "config") + "/", "KOB_NOMOUSE": "1"},
                    end=[C_END], home=[C_HOME], pgdn=[PGDN], quit=[alt("x")], save=[alt("x"), "\r"],
                    # Search menu, Change..., the two fields, Change All, the "Change complete" box.
                    replace=[alt("s"), "DOWN", "DOWN", "\r", *"thing", "\t", *"thang", "\t", "\t", "\t", "\r", "\r"],
                    goto=lambda n: [F5, *str(n), "\r"], mark=([C_F2], [C_F2], [S_F2], [F2]), next=[F6],
                    undo=[ctrl("z")], note="shipped configuration"),
        # Vim as it starts without a vimrc (no plugins, no syntax, no swap
        # file), with the short key-code wait of defaults.vim.
        "vim": dict(command=["vim", "-N", "-u", "NONE", "-i", "NONE", "-n", "--cmd", "set ttimeout ttimeoutlen=100"],
                    insert=["i"], leave=[ESC], end=["G"], home=["g", "g"], pgdn=[PGDN], quit=[*":qa\r"],
                    save=[*":wqa\r"], replace=[*":%s/thing/thang/g\r"], goto=lambda n: [*str(n), "G"],
                    mark=(["m", "a"], ["m", "b"], ["'", "a"], ["'", "b"]), next=[*":bn!\r"], undo=["u"]),
        "nano": dict(command=["nano", "--ignorercfiles"], end=[alt("/")], home=[alt("\\")], pgdn=[PGDN],
                     quit=[ctrl("x")], save=[ctrl("x"), "y", "\r"], save_all=[ctrl("x"), "y", "\r", ctrl("x")],
                     replace=[ctrl("\\"), *"thing\r", *"thang\r", "a"], goto=lambda n: [ctrl("_"), *str(n), "\r"],
                     mark=([A_INS], [A_INS], [A_PGUP], [A_PGDN]), next=[alt(".")], undo=[alt("u")]),
        "jed": dict(command=["jed"], home_files={".jedrc": "No_Backups = 1;\nWANT_SYNTAX_HIGHLIGHT = 0;\n"
                                                           "MAX_HITS = 0x7FFFFFFF;\n"},
                    end=[alt(">")], quit=[ctrl("x") + ctrl("c")], save=emacs_save, replace=emacs_replace,
                    note="~/.jedrc: no backups, no highlighting, no autosave"),
        "mg": dict(command=["mg", "-n"], end=[alt(">")], quit=[ctrl("x") + ctrl("c")], save=emacs_save,
                   replace=emacs_replace),
        "joe": dict(command=["joe", "-nobackups", "-nolocks", "--highlight"], end=[ctrl("k") + "v"],
                    quit=[ctrl("c")], save=[ctrl("k") + "x"],
                    replace=[ctrl("k") + "f", *"thing\r", *"r\r", *"thang\r", "r"]),
        "micro": dict(command=["micro"], home_files={".config/micro/settings.json": json.dumps(
                          {"syntax": False, "backup": False, "saveundo": False, "savecursor": False})},
                      end=[C_END], quit=[ctrl("q")], save=[ctrl("s"), ctrl("q")],
                      replace=[ctrl("e"), *"replaceall thing thang\r"],
                      note="settings.json: no syntax, no backups, no saved undo or cursor"),
        "ne": dict(command=["ne", "--no-config", "--no-syntax"], end=[alt("e")], quit=[alt("q")],
                   save=[ctrl("s"), alt("q")], replace=[ctrl("r"), *"thing\r", *"thang\r", "a"]),
        # Replace: the two fields, OK, then All in the first question; the
        # box with the count takes a key.
        "mcedit": dict(command=["mcedit"], home_files={".config/mc/ini": "[Midnight-Commander]\n"
                           "editor_syntax_highlighting=false\neditor_option_save_mode=0\n"
                           "editor_option_save_position=false\neditor_edit_confirm_save=false\n"
                           "editor_filesize_threshold=64G\n"},
                       end=[C_END], quit=[F10], save=[F2, F10],
                       replace=[F4, *"thing", "\t", *"thang", "\r", "\t", "\r", "\x1b[1;5D"],
                       note="ini: no highlighting, quick save, no saved position, no size question"),
    }
    for name, line in (("kob keepFormat=0", "keepFormat = 0"), ("kob undoLimit=0", "undoLimit = 0")):
        table[name] = {**table["kob"], "env": {**table["kob"]["env"], "EPATH": kob_variant(tmp, line)},
                       "note": f"shipped configuration with `{line}` appended"}
    return table


# --- the workloads ------------------------------------------------------------


def typing(e, characters, typed=True):
    """To the middle of the first line; then one character, Left, and the next
    line: down the file, then up it (the turn on the same line: editors differ
    past the last one). Without typing (for the bytes per character) the same
    presses without the characters, but every other Left a Right: Left alone
    would walk the cursor to the start of the line."""
    keys, half = ["RIGHT"] * 30, characters // 2
    for step in range(characters):
        keys += ["x", "LEFT"] if typed else ["LEFT" if step % 2 == 0 else "RIGHT"]
        keys += [] if step == half - 1 else ["DOWN" if step < half else "UP"]
    return e.get("insert", []) + keys + e.get("leave", [])


def traced(e, keys):
    """The keys with the presses of TRACED_CHARACTERS typed characters traced (a
    traced editor is slower: the rest is not)."""
    start = len(e.get("insert", [])) + 30
    end = start + 3 * TRACED_CHARACTERS
    return keys[:start] + [TRACE_ON] + keys[start:end] + [TRACE_OFF] + keys[end:]


def typed(e, text):
    return e.get("insert", []) + list(text) + e.get("leave", [])


def w6_keys(e):
    """After an Enter at line 1: W6_PRESSES presses of each command, timed; then
    a check: goto line 1000 and type "@", go to the end and type "#", save."""
    keys = typed(e, "\r")
    for _ in range(W6_PRESSES):
        keys += [Timed(e["end"], "Ctrl+End"), Timed(e["home"], "Ctrl+Home")]
    keys += [Timed(e["pgdn"], "PgDn")] * W6_PRESSES
    keys += [Timed(e["goto"](W6_LINES - 1000 if i % 2 == 0 else 1000), "goto") for i in range(W6_PRESSES)]
    set_top, set_end, to_top, to_end = e["mark"]
    keys += e["home"] + set_top + e["end"] + set_end
    keys += [Timed(to_top if i % 2 == 0 else to_end, "bookmark") for i in range(W6_PRESSES)]
    keys += [Timed(e["next"], "next file")] * W6_PRESSES
    return keys + e["goto"](1000) + typed(e, "@") + e["end"] + typed(e, "#") + e.get("save_all", e["save"])


Workload = collections.namedtuple("Workload", "title file keys check limit size urgent",
                                  defaults=(None, 120, SMALL, False))
PASTE = PASTE_START + PASTE_TEXT.replace("\n", "\r") + PASTE_END  # xterm sends a pasted line end as CR
WORKLOADS = {
    "w1": Workload("W1 open 7 MB XML, go to end, exit", "w1", lambda e: e["end"] + e["quit"]),
    "w1u": Workload("W1u the same with an é on each line", "w1u", lambda e: e["end"] + e["quit"]),
    "w2": Workload("W2 Change All 100 000 words, save, exit", "w1", lambda e: e["replace"] + e["save"],
                   check_w2, 600),
    "w3": Workload("W3 open 1 GB, type a character, save, exit", "w3", lambda e: typed(e, "x") + e["save"],
                   check_w3, 600),
    "w4": Workload("W4 type 20 000 characters in lines, save, exit", "w4",
                   lambda e: typing(e, W4_CHARACTERS) + e["save"], check_typing(W4_CHARACTERS), 1500),
    "w5": Workload(f"W5 idle for {IDLE_SECONDS} s", "w4", lambda e: [IDLE] + e["quit"]),
    "w6": Workload("W6 key to first output byte, 5 000 000 lines", "w6", w6_keys, check_w6, 600, urgent=True),
    "undo": Workload("undo of W2's Change All", "w1", lambda e: e["replace"] + [Timed(e["undo"], "undo")] + e["save"],
                     check_same, 600),
    "paste": Workload("1 MB bracketed paste, save, exit", "paste",
                      lambda e: e.get("insert", []) + [Timed([PASTE], "paste")] + e.get("leave", []) + e["save"],
                      check_paste, 300),
    "type80": Workload("typing 80×25", "w4", lambda e: traced(e, typing(e, BYTES_CHARACTERS)) + e["save"],
                       check_typing(BYTES_CHARACTERS), 600),
    "base80": Workload("typing base 80×25", "w4", lambda e: typing(e, BYTES_CHARACTERS, False) + e["quit"], None, 600),
    "type200": Workload("typing 200×60", "w4", lambda e: typing(e, BYTES_CHARACTERS) + e["save"],
                        check_typing(BYTES_CHARACTERS), 600, LARGE),
    "base200": Workload("typing base 200×60", "w4", lambda e: typing(e, BYTES_CHARACTERS, False) + e["quit"],
                        None, 600, LARGE),
    "scroll": Workload("scroll", "w4", lambda e: ["DOWN"] * SCROLL_LINES + e["quit"], None, 600),
    "still": Workload("start and exit", "w4", lambda e: e["quit"]),
}
for _label, _size in SCALE_SIZES.items():
    WORKLOADS["scale" + _label] = Workload(f"open {_label}, go to end, exit", "scale" + _label,
                                           lambda e: e["end"] + e["quit"], None, 60 + _size // 8_000_000)
# The small file first, the 100 MB one after it: OK on the box, then a
# character typed into the small file, saved.
WORKLOADS["overlimit"] = Workload("open a file larger than the memory space beside a small one", "overlimit",
                                  lambda e: ["\r"] + typed(e, "x") + e["save"], check_typing(1), 60)
MAIN = ["w1", "w1u", "w2", "w3", "w4"]
GROUPS = {"bytes": ["type80", "base80", "type200", "base200", "scroll", "still"],
          "scale": ["scale" + label for label in SCALE_SIZES]}

# --- running one editor in a pty ---------------------------------------------

CONTROL = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|P.*?\x1b\\|\].*?(\x07|\x1b\\)|.)", re.S)


def cursor_report(match, window):
    """Where the cursor is: the last cursor move before the query and the
    characters written after it (enough for the probes editors make)."""
    moves = list(re.finditer(rb"\x1b\[(\d*);?(\d*)H", window[:match.start()]))
    if not moves:
        return b"\x1b[1;1R"
    text = CONTROL.sub(b"", window[moves[-1].end():match.start()]).decode("utf-8", "replace")
    return b"\x1b[%d;%dR" % (int(moves[-1][1] or 1), int(moves[-1][2] or 1) + len(text))


# What xterm answers to the queries editors send: a reply left out makes some
# of them wait for it, at the start or at the exit.
QUERY_ANSWERS = [
    (rb"\x1b\[6n", cursor_report),
    (rb"\x1b\[0?c", lambda m, w: b"\x1b[?62;22c"),                 # primary device attributes
    (rb"\x1b\[>0?c", lambda m, w: b"\x1b[>41;379;0c"),             # secondary device attributes
    (rb"\x1b\](1[01]);\?(?:\x07|\x1b\\)",                          # colours: light grey on black
     lambda m, w: b"\x1b]" + m[1] + (b";rgb:0000/0000/0000" if m[1] == b"11" else b";rgb:c0c0/c0c0/c0c0") + b"\x07"),
    (rb"\x1bP\+q([0-9A-Fa-f;]*)\x1b\\", lambda m, w: b"\x1bP0+r" + m[1] + b"\x1b\\"),  # termcap: "not known"
    (rb"\x1b\[\?4m", lambda m, w: b"\x1b[>4;2m"),                  # the modifyOtherKeys mode
    (rb"\x1bP\$q q\x1b\\", lambda m, w: b"\x1bP1$r2 q\x1b\\"),       # the cursor style: a steady block
    (rb"\x1b\[\?(\d+)\$p", lambda m, w: b"\x1b[?" + m[1] + b";2$y"),   # a private mode: reset
]


class Cut(Exception):
    pass


class Session:
    def __init__(self, command, env, directory, size):
        master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", *size, 0, 0))
        environment = {**os.environ, "TERM": "xterm-256color", "LINES": str(size[0]), "COLUMNS": str(size[1]),
                       "LC_ALL": "C.UTF-8", **env}
        # posix_spawn (vfork and exec) rather than fork: a forked child of this
        # script would count the tearing down of the script's copied address
        # space as the editor's CPU time. Opening the pty as the new session's
        # leader makes it the controlling terminal.
        here = os.getcwd()
        os.chdir(directory)
        try:
            self.started = time.monotonic()
            self.pid = os.posix_spawnp(command[0], command, environment, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, os.ttyname(self.slave), os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)])
        except OSError:
            os.close(master)
            os.close(self.slave)
            raise
        finally:
            os.chdir(here)
        os.set_blocking(master, False)
        self.master, self.ended = master, os.pidfd_open(self.pid)
        self.bytes, self.tail, self.application_keys, self.peak, self.output_at = 0, b"", False, 0, None
        self.worked, self.peak_at = 0.0, 0.0  # seconds of work: start-up, each key's, the exit's

    def read(self, timeout):
        """Reads what the editor wrote within timeout: the number of bytes, -1 once it has ended."""
        ready, _, _ = select.select([self.master, self.ended], [], [], timeout)
        if self.master not in ready:
            return -1 if ready else 0
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:
            return 0
        self.bytes, self.output_at = self.bytes + len(data), time.monotonic()
        window = self.tail[-512:] + data
        for query, answer in QUERY_ANSWERS:
            for match in re.finditer(query, window):
                if match.end() > len(window) - len(data):  # not answered with the data before
                    os.write(self.master, answer(match, window))
        modes = re.findall(rb"\x1b\[\?1([hl])", window)
        if modes:
            self.application_keys = modes[-1] == b"h"
        self.tail = window[-16384:]  # enough for a first screen at 200×60
        return len(data)

    def activity(self):
        """(CPU ns, times scheduled, a thread running) over the editor's threads; None once it has ended."""
        cpu = runs = 0
        running = False
        try:
            threads = os.listdir(f"/proc/{self.pid}/task")
        except OSError:
            return None
        for tid in threads:
            try:
                with open(f"/proc/{self.pid}/task/{tid}/stat", "rb") as stat:
                    state = stat.read().rsplit(b")", 1)[1].split()[0]
                with open(f"/proc/{self.pid}/task/{tid}/schedstat", "rb") as schedstat:
                    ns, _, count = schedstat.read().split()
            except OSError:  # the thread has ended
                state = b"Z"
            if state in b"ZX":
                if int(tid) == self.pid:
                    return None
                continue
            # t: stopped at a system call for the tracer, which is at work for it
            cpu, runs, running = cpu + int(ns), runs + int(count), running or state in b"RDt"
        return cpu, runs, running

    def bytes_read(self):
        """All the editor has read (rchar): a pty hands the bytes written to it
        on a moment later, so input waits until the editor has read as many."""
        try:
            with open(f"/proc/{self.pid}/io") as io:
                return int(io.readline().split()[1])
        except OSError:
            return 0

    def unread_input(self, expected):
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0" * 4))[0] or \
            self.bytes_read() < expected

    def sample_peak(self):
        self.peak_at = time.monotonic()
        try:
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        self.peak = max(self.peak, int(line.split()[1]) * 1024)
        except OSError:
            pass

    def settle(self, quiet, deadline, since, before, expected=0, first=None):
        """Waits until the editor has been idle for quiet seconds, having read
        expected bytes in all. Returns (its first output's time or None, the
        time its work ended), None once it has ended; Cut at the deadline."""
        end = calm = first or since
        cpu_calm = before
        step = min(quiet, 0.005)
        while True:
            got = self.read(step)
            now, state = time.monotonic(), self.activity()
            if now - self.peak_at > 0.05:
                self.sample_peak()
            if got < 0 or state is None:
                return None
            cpu, _, running = state
            if got > 0:
                first = first or now
            if got > 0 or cpu_calm is None or cpu - cpu_calm > 5e4 + 1e9 * IDLE_CPU * (now - calm):
                end = now if cpu_calm is not None else end
                calm, cpu_calm = now, cpu
            elif running or expected and self.unread_input(expected):
                calm, cpu_calm = now, cpu
            elif now - calm >= quiet:
                self.idle_cpu = cpu
                return first, end
            if now > deadline:
                raise Cut

    def calm(self, quiet, deadline):
        """Waits until the editor has been idle for quiet seconds; None once it has ended."""
        state = self.activity()
        return state and self.settle(quiet, deadline, time.monotonic(), state[0])

    def press(self, key, deadline, quiet):
        """Types one key (or a pasted text) once the editor is idle; returns
        (seconds to the first output byte or None, seconds of work, CPU
        seconds), or None when the editor has ended."""
        before, expected, written = self.idle_cpu, self.bytes_read(), self.bytes
        data, sent = memoryview(encode(key, self.application_keys)), time.monotonic()
        expected += len(data)
        while data:  # a pasted text does not fit into the pty at once: read what the editor writes meanwhile
            try:
                data = data[os.write(self.master, data[:4096]):]
            except BlockingIOError:
                select.select([], [self.master], [], 0.01)
            if data and self.read(0) < 0:
                break
        self.sent = sent
        early = self.output_at if self.bytes > written else None  # an answer read while writing
        settled = self.settle(quiet, deadline, sent, before, expected, early)
        if not settled:
            return None
        first, end = settled
        self.worked += end - sent
        return (first and first - sent), end - sent, (self.idle_cpu - before) / 1e9

    def finish(self, deadline):
        """Waits for the exit: (status, CPU seconds)."""
        while True:
            self.sample_peak()
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                self.worked += time.monotonic() - self.sent
                return status, usage.ru_utime + usage.ru_stime
            if time.monotonic() > deadline:
                raise Cut
            self.read(0.005)

    def close(self):
        if self.pid:  # cut: not reaped yet
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        for fd in (self.master, self.slave, self.ended):
            os.close(fd)


def run(setup, name, place, extra_env=None):
    """One run of a workload: a dict of figures, with "error" when it failed."""
    workload = WORKLOADS[name]
    files, rundir, homes = place
    names = [n for n, _ in FILES[workload.file]]
    for i, n in enumerate(names):  # a copy of the file the run changes, links to the others
        (shutil.copyfile if i == 0 and workload.check else os.link)(os.path.join(files, n), os.path.join(rundir, n))
    if workload.check:
        os.sync()  # the copy's write-back would otherwise run, and throttle the saving, during the run
    home = tempfile.mkdtemp(dir=homes)
    for path, text in setup.get("home_files", {}).items():
        os.makedirs(os.path.dirname(os.path.join(home, path)), exist_ok=True)
        with open(os.path.join(home, path), "w") as out:
            out.write(text)
    try:
        # Names relative to the files' directory: kob takes arguments that begin
        # with "/" for switches, as DOS programs do.
        result = drive(setup, workload, names, {"HOME": home, **setup.get("env", {}), **(extra_env or {})}, rundir)
        if "error" not in result and workload.check:
            saved, original = os.path.join(rundir, names[0]), os.path.join(files, names[0])
            failed = workload.check(saved, original) if workload.check is check_w3 else \
                workload.check(read(saved), read(original))
            result["saved"] = os.path.getsize(saved)
            if failed:
                result["error"] = "check failed: " + failed
        left = sorted(set(os.listdir(rundir)) - set(names))  # backup, swap or lock files
        if left and "error" not in result:
            result["error"] = "left " + ", ".join(left)
        return result
    finally:
        shutil.rmtree(home, ignore_errors=True)
        for n in os.listdir(rundir):
            path = os.path.join(rundir, n)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)


URGENT_NICE = -10  # key latencies: the other work of a shared machine does not wait ahead of the editor


def drive(setup, workload, names, env, rundir):
    """Starts the editor, types the keys, waits for its exit; the editor
    and this process at URGENT_NICE for an urgent workload (when allowed)."""
    usual = os.getpriority(os.PRIO_PROCESS, 0)
    try:
        os.setpriority(os.PRIO_PROCESS, 0, URGENT_NICE if workload.urgent else usual)  # the editor inherits it
    except OSError:
        pass
    try:
        return drive_at_priority(setup, workload, names, env, rundir)
    finally:
        os.setpriority(os.PRIO_PROCESS, 0, usual)


def drive_at_priority(setup, workload, names, env, rundir):
    try:
        keys = workload.keys(setup)
        session = Session(setup["command"] + names, env, rundir, workload.size)
    except (KeyError, OSError) as error:
        return {"error": f"cannot run: {error}"}
    result, deadline = {"timed": collections.defaultdict(list)}, session.started + workload.limit
    tracer, presses = None, 0
    try:
        settled = session.settle(START_QUIET, deadline, session.started, None)
        session.sent, result["alive"], result["screen"] = session.started, settled is not None, session.tail
        if settled:
            session.worked = settled[1] - session.started
        if settled and workload.file.startswith("scale") and overlimit_box(result):
            raise Cut(f"refused: the first screen says “{OVERLIMIT_TEXT}”")  # its keys would go to the box
        for item in keys if settled else []:
            if item == IDLE:
                result["idle"] = idle(session)
                continue
            if item == TRACE_ON:
                tracer, presses = Tracer(session, rundir), 0
                continue
            if item == TRACE_OFF:
                result["syscalls"] = {**tracer.stop(), "presses": presses}
                tracer = None
                continue
            timed = isinstance(item, Timed)
            if timed and not session.calm(TIMED_QUIET, deadline):
                break
            for key in item.keys if timed else [item]:
                answer = session.press(key, deadline, TIMED_QUIET if timed else KEY_QUIET)
                presses += 1
                if answer is None:
                    break
            if answer is None:
                break
            if timed:
                times = result["timed"][item.label]
                if answer[0] is None:
                    raise Cut(f"no answer to {item.label} (press {len(times) + 1})")
                times.append(answer)
        status, cpu = session.finish(deadline)
    except Cut as cut:
        return {"error": str(cut) or f"cut at {workload.limit} s", "cut": not str(cut)}
    finally:
        if tracer:
            tracer.process.kill()
            tracer.process.wait()
        session.close()
    result.update(cpu=cpu, wall=session.worked, peak=session.peak, bytes=session.bytes, status=status,
                  tail=session.tail)
    if os.waitstatus_to_exitcode(status) != 0:
        said = last_words(session.tail)
        result["error"] = f"exit status {os.waitstatus_to_exitcode(status)}" + (f", saying “{said}”" if said else "")
    return result


def last_words(tail):
    """What the editor wrote after leaving the alternate screen."""
    return " ".join(CONTROL.sub(b"", tail.rpartition(b"\x1b[?1049l")[2]).decode("utf-8", "replace").split())


SYSCALLS = {"poll": ["poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait", "epoll_pwait2"],
            "read": ["read", "readv", "pread64"], "write": ["write", "writev", "pwrite64"]}


class Tracer:
    """strace -c attached to all the editor's threads: it counts their system
    calls of waiting, reading and writing until stopped."""

    def __init__(self, session, rundir):
        self.out, self.pid = rundir + ".strace", session.pid
        names = ",".join(n for group in SYSCALLS.values() for n in group)
        self.process = subprocess.Popen(["strace", "-f", "-c", "-e", "trace=" + names, "-o", self.out,
                                         "-p", str(self.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        limit = time.monotonic() + 10
        while not self.attached():
            if time.monotonic() > limit or self.process.poll() is not None:
                raise Cut("strace did not attach")
            time.sleep(0.01)

    def attached(self):
        tracers = set()
        for tid in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{tid}/status") as status:
                    tracers |= {line.split()[1] for line in status if line.startswith("TracerPid:")}
            except OSError:
                pass
        return tracers == {str(self.process.pid)}

    def stop(self):
        """Detaches; the calls counted, by SYSCALLS' groups."""
        self.process.send_signal(signal.SIGINT)
        self.process.wait()
        counts = dict.fromkeys(SYSCALLS, 0)
        try:
            with open(self.out) as summary:
                lines = summary.readlines()
            os.unlink(self.out)
        except OSError:
            raise Cut("strace wrote no summary")
        for line in lines:
            cells = line.split()
            group = next((g for g, names in SYSCALLS.items() if cells and cells[-1] in names), None)
            if group and len(cells) >= 5 and cells[3].isdigit():
                counts[group] += int(cells[3])
        return counts


def idle(session):
    """CPU share and wake-ups per second of an editor left alone."""
    before, start = session.activity(), time.monotonic()
    while time.monotonic() - start < IDLE_SECONDS:
        session.read(0.5)
    after, seconds = session.activity(), time.monotonic() - start
    if not after:
        raise Cut("ended while idle")
    session.idle_cpu = after[0]
    return (after[0] - before[0]) / 1e9 / seconds, (after[1] - before[1]) / seconds


# --- the measurements ---------------------------------------------------------


# Runs of these workloads go side by side, at most this many of each and
# LANES_IN_ALL in all: their figures are CPU times and counts, and their wall
# time is mostly the waits for the editor to be idle. The others (a few ms of
# CPU, or key latencies) run alone, one run at a time with nothing beside them.
LANES = {"scale3GB": 1, "w4": 6, "w2": 4, "w3": 3, **dict.fromkeys(GROUPS["bytes"], 6), "w5": 9,
         "scale1MB": 3, "scale10MB": 3, "scale100MB": 3, "scale1GB": 3}
LANES_IN_ALL = 8


SETUPS = {}  # the editor table, which the forked workers inherit (its key lists hold functions)


def run_apart(editor, name, place):
    """One run in a directory of its own, so that runs can go side by side."""
    files, runs, homes = place
    rundir = tempfile.mkdtemp(dir=runs)
    try:
        return run(SETUPS[editor], name, (files, rundir, homes))
    finally:
        shutil.rmtree(rundir, ignore_errors=True)


def measure(plan, place):
    """Runs the workloads of the plan interleaved, in its order, side by side
    as LANES allows: (figures, errors) by (editor, workload)."""
    samples, errors, running = {}, {}, {}
    tasks = [(name, round_, editor, count) for name, editors, count in plan
             for round_ in range(count) for editor in editors[round_ % len(editors):] + editors[:round_ % len(editors)]]
    with concurrent.futures.ProcessPoolExecutor(LANES_IN_ALL, multiprocessing.get_context("fork")) as pool:
        while tasks or running:
            for task in startable(tasks, running, errors):
                tasks.remove(task)
                if (task[2], task[0]) not in errors:  # one failed or cut run is enough
                    running[pool.submit(run_apart, task[2], task[0], place)] = task, time.monotonic()
            done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                task, began = running.pop(future)
                try:
                    r = future.result()
                except Exception as error:  # a fault of the harness ends this run, not the whole comparison
                    r = {"error": f"the harness failed: {error!r}"}
                record(r, *task, began, samples, errors)
    return {key: summarize(rs) for key, rs in samples.items()}, errors


def startable(tasks, running, errors):
    """The tasks to start now, in order: a workload that runs alone waits for
    every run before it to end, and holds back every task after it."""
    busy = collections.Counter(task[0] for task, _ in running.values())
    chosen = []
    for task in tasks:
        name = task[0]
        if (task[2], name) in errors:
            chosen.append(task)  # dropped unstarted
        elif name not in LANES:
            if not running and not chosen:
                chosen.append(task)
            break
        elif any(n not in LANES for n in busy) or sum(busy.values()) >= LANES_IN_ALL:
            break
        elif busy[name] < LANES[name]:
            chosen.append(task)
            busy[name] += 1
    return chosen


def record(r, name, round_, editor, count, began, samples, errors):
    shown = {k: (f"{v:.3f}" if isinstance(v, float) else v) for k, v in r.items()
             if k in ("cpu", "wall", "peak", "bytes", "error")}
    print(f"{name} {editor} run {round_ + 1} ({time.monotonic() - began:.0f} s): {shown}", file=sys.stderr, flush=True)
    if (editor, name) in errors:
        return
    if "error" in r:
        errors[(editor, name)] = r["error"] + (f" (run {round_ + 1} of {count})" if count > 1 else "")
        samples.pop((editor, name), None)
    else:
        samples.setdefault((editor, name), []).append(r)


def summarize(runs):
    figures = {k: statistics.median(r[k] for r in runs) for k in ("cpu", "wall", "peak", "bytes")}
    figures["saved"], figures["syscalls"] = runs[0].get("saved"), runs[0].get("syscalls")
    if runs[0].get("idle"):
        figures["idle"] = tuple(statistics.median(r["idle"][i] for r in runs) for i in range(2))
    figures["timed"] = {label: [t for r in runs for t in r["timed"][label]] for label in runs[0]["timed"]}
    return figures


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def prepare(wanted, files, sizes):
    """Writes the files the workloads need; the scale sizes skipped for want of room, with why."""
    skipped = {}
    for key in sorted({WORKLOADS[n].file for n in wanted}):
        for name, write in FILES[key]:
            path = os.path.join(files, name)
            if os.path.exists(path):
                continue
            size = SCALE_SIZES.get(key[5:], 0) if key.startswith("scale") else 0
            disk = shutil.disk_usage(files).free
            memory = available_memory()
            if size and (disk < size + RESERVE or memory < 1.5 * size + RESERVE):
                skipped[key] = f"{disk / 1e9:.0f} GB of disk and {memory / 1e9:.0f} GB of memory free"
                continue
            print(f"writing {name}", file=sys.stderr, flush=True)
            write(path)
    os.sync()  # the files' write-back would otherwise run during the first workloads
    return skipped


def available_memory():
    with open("/proc/meminfo") as info:
        return next(int(line.split()[1]) * 1024 for line in info if line.startswith("MemAvailable:"))


# --- the report ---------------------------------------------------------------


def fmt_s(value):
    return "—" if value is None else (f"{value:.3f}" if value < 10 else f"{value:.1f}")


def fmt_ratio(value, base):
    return "—" if value is None or not base else f"{value / base:.2f}×"


def fmt_mb(value):
    return "—" if value is None else f"{value / 1e6:.0f}"


def figure(results, editor, name, field="cpu"):
    r = results.get((editor, name))
    return r[field] if r else None


def timings(results, editor, name, label, part=0):
    """A figure of each timed press: 0 to the first output byte, 1 to the end of its work, 2 its CPU."""
    r = results.get((editor, name))
    return [t[part] for t in r["timed"].get(label, [])] if r else []


def main_table(results, errors, editors):
    lines = ["| workload | editor | CPU s | ×kob | wall s | ×kob | peak MB | ×kob | note |",
             "|---|---|---:|---:|---:|---:|---:|---:|---|"]
    for name in MAIN:
        base = results.get(("kob", name)) or {}
        for editor in editors:
            if (editor, name) not in results and (editor, name) not in errors:
                continue
            r = results.get((editor, name))
            if r is None:
                lines.append(f"| {WORKLOADS[name].title} | {editor} | | | | | | | {errors[(editor, name)]} |")
                continue
            note = ""
            if name == "w3" and editor.startswith("kob"):
                note = f"saves {r['saved']:,} bytes" + (
                    ": keepFormat = 0 keeps a line of 1 023 characters as 255-character pieces "
                    "(5 000 000 lines) and writes CR LF — not the others' work" if "keepFormat" in editor
                    else ": whole lines, LF kept, as the others")
            cells = [f"{fmt_s(r[f])} | {fmt_ratio(r[f], base.get(f))}" for f in ("cpu", "wall")]
            lines.append(f"| {WORKLOADS[name].title} | {editor} | {' | '.join(cells)} "
                         f"| {fmt_mb(r['peak'])} | {fmt_ratio(r['peak'], base.get('peak'))} | {note} |")
    return "\n".join(lines)


def bytes_per_character(results, editor, size):
    typed_, base = results.get((editor, "type" + size)), results.get((editor, "base" + size))
    return (typed_["bytes"] - base["bytes"]) / BYTES_CHARACTERS if typed_ and base else None


def scroll_bytes(results, editor):
    scroll, still = results.get((editor, "scroll")), results.get((editor, "still"))
    return (scroll["bytes"] - still["bytes"]) / (SCROLL_LINES - (SMALL[0] - 3)) if scroll and still else None


def syscalls_per_key(results, editor):
    r = results.get((editor, "type80"))
    calls = r and r.get("syscalls")
    return {group: calls[group] / calls["presses"] for group in SYSCALLS} if calls and calls["presses"] else None


def output_table(results, errors, editors):
    lines = ["| editor | bytes per typed character, 80×25 | at 200×60 | bytes per one-line scroll "
             "| per key: poll | read | write |", "|---|---:|---:|---:|---:|---:|---:|"]
    for editor in editors:
        values = [bytes_per_character(results, editor, "80"), bytes_per_character(results, editor, "200"),
                  scroll_bytes(results, editor)]
        calls = syscalls_per_key(results, editor)
        values += [calls and calls[group] for group in SYSCALLS]
        if any(v is not None for v in values):
            lines.append(f"| {editor} | " + " | ".join("—" if v is None else f"{v:.2f}" if i > 2 else f"{v:.1f}"
                                                         for i, v in enumerate(values)) + " |")
    failed = [f"{e} {n}: {m}" for (e, n), m in errors.items() if n in GROUPS["bytes"]]
    return "\n".join(lines + ([""] + ["Failed: " + "; ".join(failed) + "."] if failed else []))


def idle_table(results, errors, editors):
    lines = ["| editor | CPU, % of one CPU | wake-ups per second |", "|---|---:|---:|"]
    for editor in editors:
        r = results.get((editor, "w5"))
        if r:
            lines.append(f"| {editor} | {100 * r['idle'][0]:.3f} | {r['idle'][1]:.1f} |")
        elif (editor, "w5") in errors:
            lines.append(f"| {editor} | {errors[(editor, 'w5')]} | |")
    return "\n".join(lines)


W6_LABELS = ["Ctrl+End", "Ctrl+Home", "PgDn", "goto", "bookmark", "next file"]


def w6_table(results, errors):
    editors = [e for e in FOCUS if (e, "w6") in results or (e, "w6") in errors]
    lines = ["| command | " + " | ".join(f"{e} median | {e} p99 | {e} p99 to the end | {e} CPU p99" for e in editors)
             + " |", "|---|" + "---:|---:|---:|---:|" * len(editors)]
    for label in W6_LABELS:
        cells = []
        for editor in editors:
            times = timings(results, editor, "w6", label)
            ends, cpu = timings(results, editor, "w6", label, 1), timings(results, editor, "w6", label, 2)
            cells += [f"{1000 * statistics.median(times):.3f}", f"{1000 * percentile(times, 0.99):.3f}",
                      f"{1000 * percentile(ends, 0.99):.3f}", f"{1000 * percentile(cpu, 0.99):.3f}"] \
                if times else [errors.get((editor, "w6"), "—"), "", "", ""]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def timed_cell(results, errors, editor, name, available):
    if not available:
        return "not available: " + UNAVAILABLE[name]
    work, cpu = (timings(results, editor, name, name, part) for part in (1, 2))
    return f"{statistics.median(work):.3f} s (CPU {statistics.median(cpu):.3f} s)" if work else \
        errors.get((editor, name), "—")


UNAVAILABLE = {"undo": "the shipped configuration binds no Undo",
               "paste": "pasteLiteral is off in the shipped configuration"}


def feature_table(results, errors, available):
    lines = ["| from the key to the end of its work | " + " | ".join(FOCUS) + " |", "|---|" + "---|" * len(FOCUS)]
    for name, what in (("undo", "the undo of W2's Change All"), ("paste", "a 1 MB bracketed paste")):
        cells = [timed_cell(results, errors, e, name, e != "kob" or available[name]) for e in FOCUS]
        lines.append(f"| {what} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def fit(points):
    """Least squares of CPU seconds on MB: (ms per MB, intercept s, R²)."""
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    mx, my = statistics.mean(xs), statistics.mean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    slope = sum((x - mx) * (y - my) for x, y in points) / sxx
    residual = sum((y - my - slope * (x - mx)) ** 2 for x, y in points)
    total = sum((y - my) ** 2 for y in ys)
    return 1000 * slope, my - slope * mx, 1 - residual / total if total else 1.0


def scale_fits(results, editors, sizes):
    """The fit of each editor that opened at least three of the sizes."""
    fits = {}
    for editor in editors:
        points = [(SCALE_SIZES[s] / 1e6, results[(editor, "scale" + s)]["cpu"]) for s in sizes
                  if (editor, "scale" + s) in results]
        if len(points) >= 3:
            fits[editor] = fit(points) + (len(points),)
    return fits


def scale_table(results, errors, editors, sizes, skipped, overlimit):
    lines = ["| size | " + " | ".join(editors) + " |", "|---|" + "---:|" * len(editors)]
    for s in sizes:
        cells = []
        for editor in editors:
            r = results.get((editor, "scale" + s))
            cells.append(f"{fmt_s(r['cpu'])} s, {fmt_mb(r['peak'])} MB" if r
                         else errors.get((editor, "scale" + s), skipped.get("scale" + s, "—")))
        lines.append(f"| {s} | " + " | ".join(cells) + " |")
    fits = scale_fits(results, editors, sizes)
    others = sorted((f[0], e) for e, f in fits.items() if e in OTHERS)[:2]
    lines.append("")
    for editor in ["kob"] + [e for _, e in others]:
        if editor in fits:
            slope, intercept, r2, count = fits[editor]
            lines.append(f"- {editor}: {slope:.2f} ms per MB (CPU), {intercept:.3f} s at 0 MB, R² {r2:.4f}"
                         + ("." if count == len(sizes) else f", over the {count} sizes it opened."))
    for key, why in skipped.items():
        lines.append(f"- {key[5:]} skipped: {why}.")
    if overlimit:
        lines.append("- A file larger than kob's memory space (the 100 MB file after a 10-line one on the command line, "
                     f"`KOB_DPMI_LIMIT` {DPMI_LIMIT:,} bytes): {overlimit}.")
    return "\n".join(lines)


OVERLIMIT_BOX, OVERLIMIT_TEXT = b"Not enough memory", "Not enough memory ! File not opened."


def overlimit_box(r):
    return OVERLIMIT_BOX in CONTROL.sub(b"", r.get("screen", b""))


def overlimit_outcome(r):
    """What kob did: the box, the other file's edit, the exit; what it wrote after leaving the alternate screen."""
    if "alive" not in r:
        return r["error"]
    said = last_words(r["tail"])
    return ("the first screen " + ("shows" if overlimit_box(r) else "does not show") + f" “{OVERLIMIT_BOX.decode()} !”; "
            + ("it kept running" if r["alive"] else "it ended at the start")
            + ("; OK, a character typed into the small file and saved: " + (r["error"] if "error" in r else "checked")
               if r["alive"] else "") + f"; exit status {os.waitstatus_to_exitcode(r['status'])}"
            + (f", saying “{said}”" if said else ""))


def targets(results, errors, sizes, available, overlimit_result):
    rows = []

    def check(name, value, limit, shown):
        state = "not available" if value is None else ("met" if value <= limit else "not met")
        rows.append(f"| {name} | {shown} | {state} |")

    kob = lambda name, field="cpu", editor="kob": figure(results, editor, name, field)
    for label in W6_LABELS:
        times, cpu = timings(results, "kob", "w6", label), timings(results, "kob", "w6", label, 2)
        p99 = percentile(times, 0.99) * 1000 if times else None
        check(f"W6 {label}: p99 key to first output byte ≤ 1 ms", p99, 1.0, "—" if p99 is None else
              f"{p99:.3f} ms (its CPU: p99 {1000 * percentile(cpu, 0.99):.3f} ms)")
    for name, factor in (("w1", 0.33), ("w2", 0.33), ("w3", 0.6), ("w4", 0.8)):
        best = min(((results[(e, name)]["cpu"], e) for e in OTHERS if (e, name) in results), default=None)
        mine = kob(name)
        ratio = mine / best[0] if mine is not None and best else None
        check(f"{name.upper()} CPU ≤ {factor}× the fastest other editor", ratio, factor,
              "—" if ratio is None else f"kob {fmt_s(mine)} s, {best[1]} {fmt_s(best[0])} s: {ratio:.2f}×")
    file_size = W3_LINES * (W3_WIDTH + 1)
    peak = kob("w3", "peak")
    check("W3 peak memory ≤ 1.1× the file", peak and peak / file_size, 1.1,
          f"{fmt_mb(peak)} MB for {fmt_mb(file_size)} MB")
    peak = kob("scale1GB", "peak")
    check("1 GB of 70-byte lines: peak memory ≤ 1.15× the file", peak and peak / 1e9, 1.15,
          f"{fmt_mb(peak)} MB for 1000 MB")
    r = results.get(("kob", "w5"))
    check(f"W5 no wake-up while idle ({IDLE_SECONDS} s)", r and r["idle"][1], 0,
          "—" if not r else f"{r['idle'][1]:.1f} wake-ups per second, {100 * r['idle'][0]:.3f} % CPU")
    for name in ("w2", "w4"):
        on, off = kob(name), kob(name, editor="kob undoLimit=0")
        ratio = on / off if on and off and available["undo"] else None
        check(f"{name.upper()} with undo recording ≤ 1.1× without", ratio, 1.1,
              "—" if ratio is None else f"{fmt_s(on)} s against {fmt_s(off)} s: {ratio:.2f}×")
    for name, what, limit in (("undo", "the undo of W2's Change All", 0.2), ("paste", "a 1 MB bracketed paste", 0.3)):
        work = timings(results, "kob", name, name, 1)
        work = statistics.median(work) if work else None
        check(f"{what} ≤ {limit} s", work, limit,
              UNAVAILABLE[name] if not available[name] else "—" if work is None else f"{work:.3f} s")
    ascii_, utf8 = kob("w1"), kob("w1u")
    ratio = utf8 / ascii_ if ascii_ and utf8 else None
    check("W1 on UTF-8 ≤ 1.2× the ASCII W1", ratio, 1.2,
          "—" if ratio is None else f"{fmt_s(utf8)} s against {fmt_s(ascii_)} s: {ratio:.2f}×")
    for size in ("80", "200"):
        value = bytes_per_character(results, "kob", size)
        check(f"bytes per typed character at {'80×25' if size == '80' else '200×60'} ≤ 40", value, 40,
              "—" if value is None else f"{value:.1f}")
    mine, others = bytes_per_character(results, "kob", "80"), [
        (bytes_per_character(results, e, "80"), e) for e in OTHERS if bytes_per_character(results, e, "80")]
    best = min(others, default=None)
    check("W4 the fewest bytes per typed character (80×25)", mine and best and mine / best[0], 1,
          "—" if not (mine and best) else f"kob {mine:.1f}, the fewest of the others {best[1]} {best[0]:.1f}")
    calls = syscalls_per_key(results, "kob")
    check("W4 per key one poll, one read, one write (at most)", calls and max(calls.values()), 1,
          "—" if not calls else ", ".join(f"{v:.2f} {g}" for g, v in calls.items()) + " per key")
    fit_ = scale_fits(results, ["kob"], sizes).get("kob")
    failed = [f"{s}: {errors[('kob', 'scale' + s)]}" for s in SCALE_SIZES if ("kob", "scale" + s) in errors]
    unrun = [s for s in SCALE_SIZES if ("kob", "scale" + s) not in results and ("kob", "scale" + s) not in errors]
    check("open + end of 1 MB to 3 GB linear (every size opened, R² ≥ 0.99)",
          1 if failed else None if unrun or not fit_ else 1 - fit_[2], 0.01,
          ("—" if not fit_ else f"{fit_[0]:.2f} ms per MB, R² {fit_[2]:.4f}")
          + "".join(f"; {m}" for m in failed) + (f"; not run: {', '.join(unrun)}" if unrun else ""))
    met = overlimit_result and overlimit_result.get("alive") and "error" not in overlimit_result \
        and overlimit_box(overlimit_result)
    rows.append(f"| a file larger than the memory space opens nothing and says so in a box, the editor stays usable, "
                f"the other document untouched | {overlimit_outcome(overlimit_result) if overlimit_result else '—'} "
                f"| {'met' if met else 'not met' if overlimit_result else 'not available'} |")
    return "\n".join(["| target (issue 25) | measured | |", "|---|---|---|"] + rows)


# One colour for each of the nine editors and the two kob variants (gnuplot's own repeat after eight).
CHART_COLOURS = ["#9400d3", "#009e73", "#56b4e9", "#e69f00", "#f0e442", "#0072b2", "#e51e10", "#000000",
                 "#a0522d", "#c8a2c8", "#7f7f7f"]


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
        out.write("workload " + " ".join(f'"{e}"' for e in editors) + "\n")
        for name in MAIN:
            base = figure(results, "kob", name)
            values = [f"{results[(e, name)]['cpu'] / base:.4f}" if (e, name) in results and base else "NaN"
                      for e in editors]
            out.write(f'"{name.upper()}" ' + " ".join(values) + "\n")
    script = f"""
set terminal pngcairo size 1080,480 font "DejaVu Sans,10"
set output "{png}"
set title "CPU time relative to kob (lower is faster; log scale)"
set style data histogram
set style histogram cluster gap 1
set style fill solid 0.9 border -1
set logscale y
set yrange [0.3:*]
set ylabel "× kob's CPU time"
set key outside right
set grid ytics
colours = "{' '.join(CHART_COLOURS)}"
plot for [i=2:{len(editors) + 1}] "{data}" using i:xtic(1) title columnheader(i) lc rgb word(colours, i - 1)
"""
    done = subprocess.run([gnuplot], input=script.encode(), stderr=subprocess.DEVNULL).returncode == 0
    os.unlink(data)
    return done


def install_missing(editors):
    missing = sorted({PACKAGES.get(e, e) for e in editors if e in OTHERS and not shutil.which(e)})
    if missing:
        print("installing", " ".join(missing), file=sys.stderr)
        prefix = [] if os.geteuid() == 0 else ["sudo"]
        install = prefix + ["apt-get", "install", "-y", "-q"] + missing
        if subprocess.run(install, stdout=subprocess.DEVNULL).returncode:
            subprocess.run(prefix + ["apt-get", "update", "-q"], stdout=subprocess.DEVNULL)
            subprocess.run(install, stdout=subprocess.DEVNULL)


def build_kob():
    build = os.path.join(ROOT, "build-bench")
    if not os.path.exists(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "kob", "-j", "8"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "kob")


def commit():
    """The commit the kob of the run is built from, when the run built it."""
    try:
        head = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h (%cd)", "--date=iso-strict"],
                              capture_output=True, text=True, timeout=10).stdout.strip()
        dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, timeout=10).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return "built from this repository"
    return f"built from commit {head}" + (" with local changes" if dirty else "")


def machine():
    with open("/proc/cpuinfo") as info:
        model = next((line.split(":", 1)[1].strip() for line in info if line.startswith("model name")), "unknown CPU")
    return f"{model}, {os.cpu_count()} CPUs, {available_memory() / 2**30:.0f} GiB free, Linux {os.uname().release}"


def version(editor):
    command = {"vim": ["vim", "--version"], "nano": ["nano", "--version"], "jed": ["jed", "--version"],
               "micro": ["micro", "--version"], "ne": ["ne", "--help"], "mcedit": ["mcedit", "--version"]}.get(
        editor, ["dpkg-query", "-W", "-f=${Version}", editor])
    try:
        text = subprocess.run(command, capture_output=True, text=True, timeout=10).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return ""
    return text.splitlines()[0].strip() if text else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--editors", default=",".join(["kob"] + OTHERS))
    parser.add_argument("--workloads", default="w1,w1u,w2,w3,w4,bytes,w5,w6,undo,paste,scale,overlimit")
    parser.add_argument("--sizes", default=",".join(SCALE_SIZES), help="the scale's sizes")
    parser.add_argument("--kob", help="the kob binary (default: build it in build-bench/)")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "performance.md"))
    args = parser.parse_args()
    editors = [e for e in args.editors.split(",") if e]
    sizes = [s for s in args.sizes.split(",") if s]
    wanted = [n for w in args.workloads.split(",") for n in GROUPS.get(w, [w])]
    wanted = [n for n in wanted if not n.startswith("scale") or n[5:] in sizes]
    install_missing(editors)
    kob_binary = os.path.abspath(args.kob) if args.kob else build_kob()
    built = f"the binary {kob_binary}" if args.kob else commit()
    available = {"undo": binds("Undo"), "paste": shipped_setting("pasteLiteral") != 0}
    started = time.monotonic()
    # A stopped run still removes its files and ends its editors (the workers inherit this).
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(1))

    # /var/tmp: meant for large files and, unlike /tmp, not in memory on many
    # systems; TMPDIR overrides it.
    base = os.environ.get("TMPDIR") or ("/var/tmp" if os.path.isdir("/var/tmp") else None)
    tmp = tempfile.mkdtemp(prefix="kobcompare", dir=base)
    try:
        place = tuple(os.path.join(tmp, d) for d in ("files", "run", "homes"))
        for d in place:
            os.makedirs(d)
        skipped = prepare(wanted, place[0], sizes)
        wanted = [n for n in wanted if WORKLOADS[n].file not in skipped]
        setups = editor_table(kob_binary, tmp)
        variants = {"w3": ["kob keepFormat=0"], "w2": ["kob undoLimit=0"] * available["undo"],
                    "w4": ["kob undoLimit=0"] * available["undo"]}
        plan = []
        for name in wanted:
            if name == "overlimit":
                continue
            group = [e for e in editors if e in FOCUS or name not in ("w6", "undo", "paste")]
            group += [v for v in variants.get(name, []) if "kob" in editors]
            group = [e for e in group if not (e == "kob" and name in available and not available[name])]
            plan.append((name, group, 1 if name in GROUPS["bytes"] else args.runs))
        # The runs alone first; then the side-by-side ones, the longest chains first.
        plan.sort(key=lambda step: (step[0] in LANES, list(LANES).index(step[0]) if step[0] in LANES else 0))
        SETUPS.update(setups)
        results, errors = measure(plan, place)
        overlimit = None
        if "overlimit" in wanted and "kob" in editors:
            overlimit = run(setups["kob"], "overlimit", place, {"KOB_DPMI_LIMIT": str(DPMI_LIMIT)})
            print(f"overlimit kob: {overlimit_outcome(overlimit)}", file=sys.stderr)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    minutes = (time.monotonic() - started) / 60

    ran = {e for e, _ in {**results, **errors}}
    shown = editors + [v for v in ("kob keepFormat=0", "kob undoLimit=0") if v in ran]
    report = [
        main_table(results, errors, shown), "",
        "Bytes to the terminal (one run each):", "", output_table(results, errors, editors), "",
        f"W5, idle for {IDLE_SECONDS} s after the start (medians):", "", idle_table(results, errors, editors), "",
        "W6, key to first output byte in ms (then to the end of the key's work, and the key's CPU), a document of "
        f"5 000 000 lines after an Enter at line 1 ({W6_PRESSES} presses of each command in each run, all runs "
        "together):", "", w6_table(results, errors), "",
        "Undo and paste (medians):", "", feature_table(results, errors, available), "",
        "Open + go to end, CPU and peak memory (medians):", "",
        scale_table(results, errors, editors, [s for s in sizes if s in SCALE_SIZES], skipped,
                    overlimit and overlimit_outcome(overlimit)), "",
        targets(results, errors, [s for s in sizes if s in SCALE_SIZES], available, overlimit),
    ]
    print("\n".join(report))
    print(f"took {minutes:.0f} minutes", file=sys.stderr)
    write_document(args.out, report, setups, shown, args.runs, results, minutes, built)


RESULTS_END = "<!-- end of the generated results -->\n"


def side_by_side():
    """What ran side by side, as the run did it."""
    def label(name):
        return ("the bytes workloads" if name in GROUPS["bytes"] else
                f"the scale's {name[5:]}" if name.startswith("scale") else name.upper().replace("U", "u"))
    by_lanes = collections.defaultdict(list)
    for name, lanes in LANES.items():
        if label(name) not in by_lanes[lanes]:
            by_lanes[lanes].append(label(name))
    ran = "; ".join(f"{', '.join(names)}: {lanes}" for lanes, names in sorted(by_lanes.items()))
    alone = ", ".join(label(n) for n in MAIN + ["w5", "w6"] if n not in LANES)
    text = (f"{alone}, the undo and the paste ran alone, one run at a time with nothing beside them. The others ran "
            f"side by side, after them, {LANES_IN_ALL} runs at a time in all (the machine has {os.cpu_count()} "
            f"CPUs), at most so many of each: {ran}. Their figures are CPU times and counts, and most of their "
            "wall time is the wait for the editor to be idle before each key; their wall times are of a busier "
            "machine.")
    return textwrap.wrap(text, 100)


def write_document(path, report, setups, editors, runs, results, minutes, built):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    png = os.path.join(os.path.dirname(os.path.abspath(path)), "performance.png")
    has_chart = chart(results, editors, png)
    lines = [
        "# Performance",
        "",
        "kob against eight other terminal editors on the same machine, in one run. Each editor runs in a",
        "pseudo-terminal of 80×25 (200×60 where said) with `TERM=xterm-256color` and `LC_ALL=C.UTF-8`,",
        "with a fresh home holding its settings: no syntax highlighting, no backup, swap or autosave files",
        "(see the table of editors). The keys of a workload are typed one key press at a time as xterm",
        "sends them, each once the editor is idle: for a moment (0.1 s after the start, 0.3 ms after a key,",
        "5 ms before and after a timed key) it has written nothing, read all its input (`rchar` in",
        "`/proc/PID/io`: a pty hands bytes on a moment after they are written), used no CPU beyond timer",
        "ticks, and none of its threads is running (`/proc/PID/task/*/stat` and `schedstat`). The queries",
        "editors send to the terminal are answered as xterm answers them. A workload that changes the file",
        "saves it, and the saved file is checked: the replacements counted, the typed characters, the",
        "pasted text; a run that fails the check counts as failed.",
        "",
        f"Figures are medians over {runs} runs: CPU time (user + system of the editor, from `wait4`);",
        "wall time, the time the editor worked (from its start to the end of its start-up work, from each",
        "key to the end of that key's work — its last output or CPU use — and from the last key to its",
        "exit; the idle waits are left out); peak memory (the editor's `VmHWM`, read from `/proc` while it",
        "runs). ×kob is the ratio to kob. The runs take turns: one run of each editor, round after round,",
        "each round led by the next editor; they begin once the workload files are on disk. A run over its",
        "workload's time limit is cut and said so; one failed or cut run ends that editor's runs of it.",
        "",
        *side_by_side(),
        "",
        "Run it (builds kob in `build-bench/`, installs missing editors with apt-get, needs about 8 GB",
        "of disk in the temporary directory and, for the 3 GB file, up to 7 GB of memory for one editor;",
        f"this run took {minutes:.0f} minutes):",
        "",
        "    python3 bench/compare.py",
        "",
        "`--runs N`, `--editors kob,vim`, `--workloads w1,w2`, `--sizes 1MB,10MB` narrow a run; `--kob",
        "PATH` takes a built binary; `--out FILE` writes the report elsewhere. The microbenchmarks of the",
        "editor's hot parts are `build/kob_bench`.",
        "",
        "## Workloads",
        "",
        f"- W1: a 7 MB XML file of {W1_LINES:,} lines holding \"thing\" {W1_LINES:,} times: open it, go to",
        "  its end, exit. W1u: the same with an é on each line (UTF-8).",
        "- W2: the same file: change every \"thing\" into \"thang\" (kob: Change All), save, exit.",
        f"- W3: a 1 GB file of {W3_LINES:,} lines of {W3_WIDTH:,} characters: open it, type one character",
        "  at the start, save, exit. kob runs it with the shipped configuration (`keepFormat = 1`) and with",
        "  `keepFormat = 0`, the DOS form, which is other work (see the note beside the figure).",
        f"- W4: a {W4_LINES:,}-line file: {W4_CHARACTERS:,} times type a character in the middle of a line,",
        "  Left, and go to the next line (down the file, then up it); save, exit.",
        "- kob undoLimit=0: W2 and W4 without undo recording (run when the shipped configuration binds Undo).",
        f"- W5: each editor left alone for {IDLE_SECONDS} s once idle after the start: its CPU share and its",
        "  wake-ups per second (the times its threads were scheduled, from `schedstat`).",
        f"- W6 (the editor and the harness at nice {URGENT_NICE}, so that the other work on a shared machine does",
        "  not wait ahead of the keys; for every editor alike):",
        f"  a {W6_LINES:,}-line file and a small second one open; Enter at line 1, then {W6_PRESSES}",
        "  presses of each command, timed from the key to the editor's first output byte (and to the end of",
        "  its work): Ctrl+End and",
        "  Ctrl+Home in turn (vim `G` and `gg`, nano M-/ and M-\\), PgDn, goto (kob F5 `goto N`, vim `NG`,",
        "  nano Ctrl+_) to near the end and near the start in turn, a bookmark at each end in turn (kob",
        "  Shift+F2 and F2, vim marks, nano anchors), the next file (kob F6, vim `:bn!`, nano M-.); then",
        "  goto 1000 and a typed `@`, the end and a typed `#`, saved and checked.",
        "- Undo: W2, then undo (kob Ctrl+Z, vim `u`, nano M-U), timed from the key to the end of its",
        "  work; saved, and the file must be the original. Paste: 1 MiB of text pasted in bracketed paste",
        "  mode into an empty file (line ends as CR, as xterm sends them), saved and checked. kob's figures",
        "  need the shipped configuration to bind Undo and to turn pasteLiteral on; without, \"not available\".",
        "  nano's M-U takes back one replacement of the 100 000 at a time, so its undo run fails the check.",
        f"- Bytes to the terminal per typed character: {BYTES_CHARACTERS:,} characters typed as in W4, less",
        "  the output of the same key presses without the characters (every other Left a Right, so that",
        "  the cursor stays in the middle of the lines), per character, at 80×25 and at 200×60; per",
        f"  one-line scroll: Down pressed {SCROLL_LINES:,} times less a plain start and exit, per line scrolled.",
        f"- System calls per key: `strace -f -c` attached to all the editor's threads for the presses of the",
        f"  first {TRACED_CHARACTERS:,} characters of the 80×25 typing (character, Left, Down: "
        f"{3 * TRACED_CHARACTERS:,} presses), per press:",
        "  poll = poll, ppoll, select, pselect6, epoll_wait, epoll_pwait(2); read = read, readv, pread64;",
        "  write = write, writev, pwrite64. Only that part is traced: a traced editor is about twice as slow.",
        f"- Scale: files of {SCALE_WIDTH}-byte lines of {', '.join(SCALE_SIZES)}: open, go to end, exit; a",
        "  size that does not fit in the free disk or memory is skipped and said so. The fit is CPU seconds",
        "  on MB by least squares. Then kob with `KOB_DPMI_LIMIT` below the 100 MB file, opening a 10-line",
        "  file and the 100 MB one: whether its first screen shows the box, whether it keeps running, and,",
        "  after OK, a character typed into the small file, saved and checked.",
        "",
        "## Results",
        "",
        f"Machine: {machine()}. kob: {built}.",
        "",
    ]
    if has_chart:
        lines += ["![CPU time relative to kob](performance.png)", ""]
    lines += report
    lines += ["", "## Editors", "", "| editor | version | started as |", "|---|---|---|"]
    for editor in editors:
        s = setups[editor]
        command = " ".join([os.path.basename(s["command"][0])] + s["command"][1:])
        note = f" ({s['note']})" if s.get("note") else ""
        lines.append(f"| {editor} | {'this repository' if editor.startswith('kob') else version(editor)} "
                     f"| `{command} FILE`{note} |")
    lines.append("")
    # What follows the results in the document (the profile, the notes) is
    # written by hand and kept.
    kept = ""
    if os.path.exists(path):
        with open(path) as existing:
            text = existing.read()
        if RESULTS_END in text:
            kept = text[text.index(RESULTS_END) + len(RESULTS_END):]
    with open(path, "w") as out:
        out.write("\n".join(lines) + RESULTS_END + kept)


if __name__ == "__main__":
    main()
