#pragma once

// Asking the person at the terminal to confirm, as a dialog's OK and Cancel.

#include <string>

class Console;

// Prints `question` and reads one answer from standard input: true for y,
// yes or ok (any case); false for anything else, an empty line, the end of
// the input or an interrupted read.
bool confirmOnTerminal(Console& console, const std::string& question);

// What a command says when its confirmation was not given; answers its exit
// status: 130 after Ctrl-C, else 1 (the work asked for was not done).
int notConfirmed(Console& console);
