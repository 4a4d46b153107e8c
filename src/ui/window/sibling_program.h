#pragma once

// The sibling program that ships in the data folder's Apps folder: started
// once the window runs, without arguments and without a shell. Whether it
// starts is not checked; a missing program is simply not started.
void startSiblingProgram();
