#!/usr/bin/env python3
"""Writes the inputrc fuzz target's seed corpus (tests/fuzz/inputrc_corpus):
each of readline's forms, the faults the parser must survive, Debian's
/etc/inputrc as it ships, and files past the target's limits. The first
byte of each seed draws the TERM and the starting mode."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

DEBIAN = rb'''# /etc/inputrc - global inputrc for libreadline
set input-meta on
set output-meta on
$if mode=emacs
"\e[1~": beginning-of-line
"\e[4~": end-of-line
"\e[3~": delete-char
"\e[2~": quoted-insert
"\e[1;5C": forward-word
"\e[1;5D": backward-word
"\e[5C": forward-word
"\e[5D": backward-word
"\e\e[C": forward-word
"\e\e[D": backward-word
$if term=rxvt
"\e[7~": beginning-of-line
"\e[8~": end-of-line
"\eOc": forward-word
"\eOd": backward-word
$endif
$endif
'''

SEEDS = {
    # 0x01: TERM rxvt, emacs; 0x10: vi at the start; 0x20: values refused.
    "debian": b"\x01" + DEBIAN,
    "forms": b"\x00" + rb'''"\C-xq": "hello"
"\C-b": end-of-line
Control-u: kill-whole-line
Meta-Rubout: backward-kill-word
C-M-x: forward-char
SPC: "space"
ESC: abort
'\C-y': 'sing"le'
"\d\a\b\f\n\r\t\v\\\"\'z\1\12\1234\x4\x41": backward-char
"\M-\C-h\C-\M-j\C-?": "m\C-a\M-b\e\x41\101"
"\C-k": forward-char # comment
"\C-e" : end-of-line
"\C-b":
''',
    "faults": b"\x20" + rb'''"\C-a": no-such-function
"\q\C\C-": "a\qb\xZ"
"unterminated: forward-char
'single: x
"\C-r"
"abc": "x
"": forward-char
: forward-char
set foo-bar on
set bell-style loud
set editing-mode bogus
set keymap bogus
set history-size lots
set
$endif
$else
$bogus
$include
$include missing
$include ../escape
$include plain
$include self
''' + b"\x1b[31m\xff\xc2\x9b\xe4\xb8\xad: x\n\"zero\0byte\": x\n\"a\": forward-char\r\n\"last\": \"no line end\"",
    "conditions": b"\x10" + rb'''$if mode=vi
set editing-mode emacs
$else
"a": "vi"
$endif
$IF mode=emacs
$if term=xterm
"b": "1"
$else
$include plain
$endif
$ENDIF
$if version >= 8.3
$if version > 8
$if version = 8
$if version != 8.3
$if version < 9.0
$if version <= 8.2
$if version 8.2
$if version >= eight
$if version
$if completion-ignore-case == off
$if completion-ignore-case != on
$if editing-mode = emacs
$if editing-mode < emacs
$if mzinspect
$if Bash
"c": "deep"
''',
    "variables": b"\x02" + rb'''set completion-ignore-case on
Set Show-All-If-Ambiguous ON
SET mark-directories off # c
set visible-stats
set bell-style none
set bell-style visible
set emacs-mode-string "a b"
set comment-begin  xy z 
set keyseq-timeout  250
set keymap emacs-meta
"x": forward-word
set keymap emacs-ctlx
"y": undo
set keymap vi
"z": vi-put
set editing-mode vi
"v": vi-bWord
''',
    # Over the target's 64 KiB bound of bytes read, through includes.
    "many-includes": b"\x00" + b"$include plain\n" * 1200,
    # One line longer than 65536 bytes, then one that counts.
    "long-line": b"\x00\"a\": \"" + b"x" * 66000 + b"\"\n\"b\": \"after\"\n",
    # More faults than the target's 20 messages.
    "many-faults": b"\x03" + b"junk\n" * 40,
}

os.makedirs(os.path.join(HERE, "inputrc_corpus"), exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, "inputrc_corpus", name), "wb") as out:
        out.write(data)
