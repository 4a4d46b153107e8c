#pragma once

// Ctrl-C and SIGTERM ask a running command to stop: the handler only notes
// the request; the command's loop acts on it.

// Installs the handler for SIGINT and SIGTERM. Blocking reads are not
// restarted, so a prompt waiting for an answer returns.
void installStopSignals();
// True once either signal arrived.
bool stopSignalled();
