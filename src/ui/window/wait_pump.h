#pragma once

// What the user-interface thread does while it waits for the engine (a stop,
// the end of a worker, the host's restart): the engine's messages and the
// window's own events are delivered, and the person's input is dropped. Input
// merely held back would be handled once the wait is over, as if it had just
// been made: a click on Audio CD during a stop would start a CD run after it.
void pumpDroppingInput();
