#!/bin/sh
# The strip that CPack runs on the .deb's binary, as Debian's dh_strip does
# it: symbols and debug sections, and the compilers' .comment and .note.
exec strip --remove-section=.comment --remove-section=.note "$@"
