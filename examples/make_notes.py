#!/usr/bin/env python3
"""Writes examples/notes.txt: a text file with CR LF line ends, tabs, lines longer than 65
characters and a short BASIC program in it, for the message wrapper."""
import pathlib

lines = [
    "Notes from the Tuesday meeting",
    "",
    "Present:\tAnna, Bert, Carla",
    "Where:\tRoom 4, second floor",
    "",
    "The meeting started at ten in room four, and everyone brought the reports along with them.",
    "We agreed that the quarterly figures go out by Friday, and that Bert checks the tables first.",
    "",
    "The little program below prints the totals; it is posted here so that everyone can run it:",
    "",
    "10 REM Totals of the quarter, one line per month, with a grand total at the end of the list",
    "20 DATA 120, 340, 560",
    "30 FOR M = 1 TO 3: READ T: S = S + T",
    "40 PRINT \"Month\"; M; \"brought in\"; T; \"pounds, which is more than we had planned for it\"",
    "50 NEXT M",
    "60 PRINT \"Total:\"; S ' the grand total of all three months, printed once at the very end",
    "",
    "\tNext meeting: Tuesday week, same room.",
]
text = "".join(line + "\r\n" for line in lines)
pathlib.Path(__file__).with_name("notes.txt").write_bytes(text.encode("ascii"))
