#pragma once

#include "audio/soft_dsp.h"

// Fills the 144-entry init and process tables of a new soft DSP instance with
// the kernels this system installs; every other entry stays null.
void kernelRegistryFillTables(SoftDspInitFn* initTable, SoftDspProcessFn* processTable);
