version=2
# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# liblognorm rule base for the lines errorlog writes (docs/log-format.md):
# one physical line in, one record out. The agent configuration
# (errorlog-agent.conf) loads it into mmnormalize; `lognormalizer -r
# errorlog.rb -T` (Debian package liblognorm-utils) tries it on a file.
# Needs liblognorm 2.0.6 or later for the "lazy" string matching.
#
# Fields of a message line:
#   date, time    "MM/DD/YYYY" and "HH:MM:SS", the writer's local time
#   name          the component's name, as written (may be empty)
#   pid, tid      process and thread id (integers)
#   kind          "information", "error", "system error" or "data header"
#   message       the caller's own message: for an error without "ERR " and
#                 the status part, for a data header without the length part
#   status, status_text    error: the code as written ("0x45845e02"), its text
#   syserr, syserr_text    system error: the error number (integer), its text
#   data_length            data header: the length of the data (integer)
# Fields of a dump line:
#   kind          "dump line"
#   first, last   offsets of its first and last byte, hexadecimal as written
#   bytes         the bytes as written, "70 00 05 ..."
# Fields of a continuation line (a line that starts with a tab: the rest of
# the message before it, after a newline in the message's text):
#   kind          "continuation"
#   text          the line after its tab, whatever it holds
# A line that matches no rule is left to the agent, which forwards it whole.
#
# What the rules cannot tell, and how they decide:
# - The name is read up to the first ':', so a line of a component whose
#   name contains ':' matches no rule.
# - An error's message ends at the first " - (0x", a system error's at the
#   first " - syserr: (" (no status text of the catalogue holds either); a
#   caller's message that itself contains one is split there.
# - A data header is the message followed by " (DATA length <n>)" at the
#   end of the line; a message that itself contains " (DATA length " reads
#   as information.
# - An information message that starts with "ERR " and ends like an error
#   reads as an error, as in docs/log-format.md; one that starts with "ERR "
#   and does not reads as information, its message starting with "ERR ".
# - Checked loosely here, and exactly by the agent (errorlog-agent.conf):
#   the date's digits, the name's length (8 at most), a dump line's offsets
#   (4 digits at least) and its bytes. The time must be a valid HH:MM:SS.

type=@hex:%..:string{"matching.permitted":[{"class":"hexdigit"}], "quoting.mode":"none", "quoting.escape.mode":"none", "matching.mode":"lazy"}%
type=@code:%..:string{"matching.permitted":[{"class":"hexdigit"}, {"chars":"x"}], "quoting.mode":"none", "quoting.escape.mode":"none", "matching.mode":"lazy"}%
type=@date:%..:string{"matching.permitted":[{"class":"digit"}, {"chars":"/"}], "quoting.mode":"none", "quoting.escape.mode":"none"}%
type=@int:%..:number{"format":"number"}%

rule=dump:%first:@hex%-%last:@hex%: %bytes:rest%
# The library starts every continuation line with a tab, which no message
# line or dump line starts with: so a message's text, however crafted, never
# reads as a line of its own.
rule=continuation:	%text:rest%

prefix=%date:@date% %time:time-24hr% [%name:char-sep{"extradata":":"}%:%pid:@int%:%tid:@int%]
# The space after "]" starts each rule. Each kind has two rules: string-to
# needs at least one character, so an empty message (a caller's format of
# "") has a rule of its own.
rule=error: ERR %message:string-to{"extradata":" - (0x"}% - (%status:@code%) %status_text:rest%
rule=error: ERR %message:char-sep{"extradata":" "}% - (%status:@code%) %status_text:rest%
rule=syserr: ERR %message:string-to{"extradata":" - syserr: ("}% - syserr: (%syserr:@int%) %syserr_text:rest%
rule=syserr: ERR %message:char-sep{"extradata":" "}% - syserr: (%syserr:@int%) %syserr_text:rest%
rule=data: %message:string-to{"extradata":" (DATA length "}% (DATA length %data_length:@int%)
rule=data: %message:char-sep{"extradata":" "}% (DATA length %data_length:@int%)
rule=info: %message:rest%

annotate=dump:+kind="dump line"
annotate=continuation:+kind="continuation"
annotate=error:+kind="error"
annotate=syserr:+kind="system error"
annotate=data:+kind="data header"
annotate=info:+kind="information"
