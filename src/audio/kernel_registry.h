#pragma once

#include <cstdint>

#include "audio/soft_dsp.h"

// The kernels an instance can select by name. Each name owns two table
// slots: the even one for word size 16, the next for word size 32; the memory
// it needs is allocated at init. Only the kernels this system installs have
// functions in their slots; the others can be selected but not initialised.
struct KernelEntry {
    const char* name;
    int evenIndex;
    int32_t memWords;
    SoftDspInitFn init;        // null: not installed
    SoftDspProcessFn process;  // null: not installed
    bool sixteenBit;           // installed in the word size 16 slot as well
};

// The entry for a registered name; null for any other name.
const KernelEntry* kernelRegistryFind(const char* name);

// Fills the 144-entry init and process tables of a new soft DSP instance with
// the kernels this system installs; every other entry stays null.
void kernelRegistryFillTables(SoftDspInitFn* initTable, SoftDspProcessFn* processTable);

// Slots of "ply0".
inline constexpr int kPly0Index16 = 134;
inline constexpr int kPly0Index32 = kPly0Index16 + 1;
