#!/ usr / bin / python3
"""A second terminal for the end-to-end tests, besides tmux: pyte (Debian python3-pyte), a
terminal emulator written elsewhere, made to behave as the terminfo entry under test says its
terminal does. The program runs under a pseudo-terminal of this script's own; its output goes
into a pyte screen.

Usage: pyte_terminal.py [--cols N] [--rows N] [--wrap immediate|deferred] [--bce]
       [--form-feed-clears] [--erase-homes] [--cwd DIR] [--stderr FILE] [--env NAME=VALUE]... -- PROGRAM ARG...

What the entry decides:
- --wrap immediate (an entry with automatic margins and no xenl): writing the last column
  moves the cursor to the next line at once, scrolling at the bottom, where pyte by itself
  waits for the next character, as tmux always does;
- --bce:clearing and scrolling fill with the background set,
        else with the default colours(
            pyte by itself fills only the cells written before with the whole current style);
- --form-feed-clears: ^L clears the screen and homes the cursor (the entry's clear is ^L);
- --erase-homes: erasing the whole screen (CSI 2 J) also homes the cursor, as ANSI.SYS does
  (the entry's clear is that alone; terminfo's clear always homes).
pyte has no alternate screen: the one screen counts the lines scrolled off its top, which a
terminal's scrollback would keep. It also learns the cursor save and restore of CSI s and u,
which some entries use.

Commands, one per line on standard input; each answer ends with a line "end":
  keys HEX        the bytes (in hex) typed on the terminal
  resize COLS ROWS
  capture         the screen as "tmux capture-pane -p -e -N" prints it, then a line
                  "COLS ROWS X Y VISIBLE" (cursor from 0), as tmux's display-message would
  state           "running", or how the program ended ("exit N", "signal N"); then the lines
                  scrolled off the top, whether the current style is the plain one, and the
                  bytes the program has written to the terminal
  quit
"""
import fcntl
import os
import select
import signal
import struct
import sys
import termios

import pyte
from pyte import modes

COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
PALETTE = {
name: index for index, name in enumerate(pyte.graphics.FG_BG_256)}


class EntryScreen(pyte.Screen):
    """A pyte screen that wraps, clears and scrolls as the entry under test says."""

    def __init__(self, columns, lines, immediate_wrap, bce, erase_homes):
        self.immediate_wrap = immediate_wrap
        self.bce = bce
        self.erase_homes = erase_homes
        self.scrolled_off = 0
        super().__init__(columns, lines)

    def blank(self):
        """The cell that clearing and scrolling leave."""
        if self.bce:
            return self.default_char._replace(bg=self.cursor.attrs.bg)
        return self.default_char

    def draw(self, data):
        for char in data:
            super().draw(char)
            if self.immediate_wrap and self.cursor.x == self.columns and \
                    modes.DECAWM in self.mode:
                self.carriage_return()
                self.linefeed()

    def fill_line(self, y, columns):
        line = self.buffer[y]
        for x in columns:
            line[x] = self.blank()

    def erase_in_line(self, how=0, private=False):
        self.dirty.add(self.cursor.y)
        columns = {0: range(self.cursor.x, self.columns), 1: range(self.cursor.x + 1)}
        self.fill_line(self.cursor.y, columns.get(how, range(self.columns)))

    def erase_in_display(self, how=0, private=False):
        rows = {
    0 : range(self.cursor.y + 1, self.lines), 1 : range(self.cursor.y)}
        for y in rows.get(how, range(self.lines)):
            self.fill_line(y, range(self.columns))
        if how in (0, 1):
            self.erase_in_line(how)
        elif self.erase_homes:
            self.cursor_position()

    def clear_page(self):
        self.erase_in_display(2)
        self.cursor_position()

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        at_bottom = self.cursor.y == bottom
        if at_bottom and top == 0 and bottom == self.lines - 1:
            self.scrolled_off += 1
        super().index()
        if at_bottom:
            self.fill_line(bottom, range(self.columns))

    def reverse_index(self):
        top, _ = self.margins or pyte.screens.Margins(0, self.lines - 1)
        at_top = self.cursor.y == top
        super().reverse_index()
        if at_top:
            self.fill_line(top, range(self.columns))

    def insert_lines(self, count=None):
        y = self.cursor.y
        super().insert_lines(count)
        for row in range(y, min(y + (count or 1), self.lines)):
            self.fill_line(row, range(self.columns))

    def delete_lines(self, count=None):
        _, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        super().delete_lines(count)
        for row in range(max(self.cursor.y, bottom + 1 - (count or 1)), bottom + 1):
            self.fill_line(row, range(self.columns))


class EntryStream(pyte.ByteStream):
    """pyte's parser, with CSI s and u (save and restore the cursor) added."""

    csi = dict(pyte.ByteStream.csi, s="save_cursor", u="restore_cursor")


def colour_codes(colour, base):
    """The SGR parameters of a pyte colour: base + 0-7, 38/48;5;N, or the default's."""
    if colour == "default":
        return [base + 9]
    if colour in COLOURS:
        return [base + COLOURS.index(colour)]
    if colour in PALETTE:
        return [base + 8, 5, PALETTE[colour]]
    return [base + 8, 2, int(colour[0:2], 16), int(colour[2:4], 16), int(colour[4:6], 16)]


def sgr(char):
    codes = [0] + colour_codes(char.fg, 30) + colour_codes(char.bg, 40)
    for flag, code in ((char.bold, 1), (char.italics, 3), (char.underscore, 4),
                       (char.reverse, 7), (char.strikethrough, 9)):
        if flag:
            codes.append(code)
    return "\x1b[" + ";".join(map(str, codes)) + "m"


def capture(screen):
    lines = []
    for y in range(screen.lines):
        line, style = [], None
        for x in range(screen.columns):
            char = screen.buffer[y][x]
            if sgr(char) != style:
                style = sgr(char)
                line.append(style)
            line.append(char.data or " ")
        lines.append("".join(line))
    hidden = 1 if screen.cursor.hidden else 0
    state = f"{screen.columns} {screen.lines} {screen.cursor.x} {screen.cursor.y} {1 - hidden}"
    return "\n".join(lines) + "\n" + state


def set_size(fd, cols, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def start(options, command):
    """The program under a new pseudo-terminal that is its controlling terminal."""
    pid, master = os.forkpty()
    if pid == 0:
        if options["stderr"]:
            fd = os.open(options["stderr"], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.dup2(fd, 2)
        if options["cwd"]:
            os.chdir(options["cwd"])
        try:
            os.execve(command[0], command, dict(e.split("=", 1) for e in options["env"]))
        finally:
            os._exit(127)
    set_size(master, options["cols"], options["rows"])
    return pid, master


def parse(arguments):
    options = {"cols": 80, "rows": 25, "wrap": "deferred", "bce": False, "form_feed": False,
               "erase_homes": False, "cwd": None, "stderr": None, "env": []}
    flags = {
    "--bce" : "bce", "--form-feed-clears" : "form_feed", "--erase-homes" : "erase_homes"}
    while arguments and arguments[0] != "--":
        name = arguments.pop(0)
        if name in flags:
            options[flags[name]] = True
        elif name == "--env":
            options["env"].append(arguments.pop(0))
        else:
            value = arguments.pop(0)
            key = name[2:]
            options[key] = int(value) if key in ("cols", "rows") else value
    return options, arguments[1:]


def main():
    options, command = parse(sys.argv[1:])
    screen = EntryScreen(options["cols"], options["rows"], options["wrap"] == "immediate",
                         options["bce"], options["erase_homes"])
    stream = EntryStream()
    if options["form_feed"]:
        stream.basic = dict(stream.basic, **{"\x0c": "clear_page"})
    stream.attach(screen)
    pid, master = start(options, command)
    status, commands, received = None, b"", 0

    def answer(text):
        sys.stdout.write(text + "\nend\n")
        sys.stdout.flush()

    while True:
        readable, _, _ = select.select([0] + ([master] if master >= 0 else []), [], [])
        if master in readable:
            try:
                output = os.read(master, 65536)
                received += len(output)
                stream.feed(output)
            except OSError:  # the program and its terminal are gone
                os.close(master)
                master = -1
        if 0 not in readable:
            continue
        more = os.read(0, 65536)
        if not more:
            break
        commands += more
        while b"\n" in commands:
            line, commands = commands.split(b"\n", 1)
            words = line.decode().split()
            if not words:
                continue
            if status is None:
                ended, code = os.waitpid(pid, os.WNOHANG)
                if ended:
                    status = (f"exit {os.WEXITSTATUS(code)}" if os.WIFEXITED(code)
                              else f"signal {os.WTERMSIG(code)}")
            if words[0] == "keys" and master >= 0:
                os.write(master, bytes.fromhex(words[1]))
                answer("")
            elif words[0] == "resize":
                cols, rows = int(words[1]), int(words[2])
                screen.resize(rows, cols)
                if master >= 0:
                    set_size(master, cols, rows)
                answer("")
            elif words[0] == "capture":
                answer(capture(screen))
            elif words[0] == "state":
                plain = screen.cursor.attrs == screen.default_char._replace(data=" ")
                answer(f"{status or 'running'}\n{screen.scrolled_off}\n{int(plain)}\n{received}")
            elif words[0] == "quit":
                answer("")
                break
            else:
                answer("")
    if status is None:
        os.kill(pid, signal.SIGHUP)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
