/*
 * Lists every kernel name an instance can select and installs the few this system implements.
 * slotsValid() proves at compile time that the entries' even slots run 0, 2, 4… without gaps and
 * fit the tables. kernelRegistryFind() looks a name up in the same list that
 * kernelRegistryFillTables() copies from. As a result, a name whose functions are null is still
 * found, but its slots stay null.
 */
#include "audio/kernel_registry.h"

#include <cstring>

#include "audio/kernel_exciter.h"
#include "audio/kernel_maximizer.h"
#include "audio/kernel_peq.h"
#include "audio/kernel_plate_reverb.h"
#include "audio/kernel_ply0.h"
#include "audio/kernel_widener.h"
#include "platform/status.h"

namespace {

// The single stages as kernels of their own, each on parameter block 0.
int aural0Init(DspWord* params, DspWord*, int32_t, SoftDsp*, int flags, int sampleRate) {
    // exciterInit takes no sample rate, so a rate of 0 or less is rejected here instead.
    return sampleRate > 0 ? exciterInit(params, flags) : NOT_OKAY;
}
// The exciter returns no status, so this wrapper always answers OKAY, and it takes no memory.
int aural0Process(float* buffer, int frames, DspWord* params, DspWord*, SoftDsp*, DspWord*, int) {
    exciterProcess(buffer, frames, params);
    return OKAY;
}

// The sample rate is passed through, and any check on it is left to maximizerInit.
int max0Init(DspWord* params, DspWord*, int32_t, SoftDsp*, int flags, int sampleRate) {
    return maximizerInit(params, flags, sampleRate);
}
int max0Process(float* buffer, int frames, DspWord* params, DspWord*, SoftDsp*, DspWord*, int) {
    maximizerProcess(buffer, frames, params);
    return OKAY;
}

// memWords reaches reverbInit unchanged, and the registry allocates kReverbMemWords for this
// entry.
int lex0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp*, int flags, int sampleRate) {
    return reverbInit(params, mem, memWords, flags, sampleRate);
}
int lex0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp*, DspWord*, int) {
    reverbProcess(buffer, frames, params, mem);
    return OKAY;
}

// The widener receives the entry's kWidenerMemWords slice, just as lex0 receives its reverb
// memory.
int wid0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp*, int flags, int sampleRate) {
    return widenerInit(params, mem, memWords, flags, sampleRate);
}
int wid0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp*, DspWord*, int) {
    widenerProcess(buffer, frames, params, mem);
    return OKAY;
}

// In the order names are compared at selection.
constexpr KernelEntry kRegistry[] = {
    {"dly1", 0, 262144, nullptr, nullptr, false},
    {"dly2", 2, 262144, nullptr, nullptr, false},
    {"dly3", 4, 262144, nullptr, nullptr, false},
    {"dly4", 6, 262144, nullptr, nullptr, false},
    {"dly5", 8, 262144, nullptr, nullptr, false},
    {"dly6", 10, 262144, nullptr, nullptr, false},
    {"dly7", 12, 262144, nullptr, nullptr, false},
    {"dly8", 14, 262144, nullptr, nullptr, false},
    {"flang1", 16, 65536, nullptr, nullptr, false},
    {"flang2", 18, 65536, nullptr, nullptr, false},
    {"chor1", 20, 65536, nullptr, nullptr, false},
    {"chor2", 22, 65536, nullptr, nullptr, false},
    {"chor3", 24, 65536, nullptr, nullptr, false},
    {"chor4", 26, 65536, nullptr, nullptr, false},
    {"pitch1", 28, 65536, nullptr, nullptr, false},
    {"pitch2", 30, 65536, nullptr, nullptr, false},
    {"peq1", 32, 0, nullptr, nullptr, false},
    {"peq2", 34, 0, nullptr, nullptr, false},
    {"peq3", 36, 0, nullptr, nullptr, false},
    {"peq4", 38, 0, nullptr, nullptr, false},
    {"peq5", 40, 0, nullptr, nullptr, false},
    {"peq6", 42, 0, nullptr, nullptr, false},
    {"peq7", 44, 0, nullptr, nullptr, false},
    {"peq8", 46, 0, peqInit, peqProcess, true},
    {"trm1", 48, 65536, nullptr, nullptr, false},
    {"trm2", 50, 65536, nullptr, nullptr, false},
    {"pan1", 52, 65536, nullptr, nullptr, false},
    {"pan2", 54, 65536, nullptr, nullptr, false},
    {"R1s44r20", 56, 65536, nullptr, nullptr, false},
    {"R1s44r25", 58, 65536, nullptr, nullptr, false},
    {"R1s44r30", 60, 65536, nullptr, nullptr, false},
    {"R1s44r35", 62, 65536, nullptr, nullptr, false},
    {"R1s44r40", 64, 65536, nullptr, nullptr, false},
    {"R1s44r45", 66, 65536, nullptr, nullptr, false},
    {"R1s44r50", 68, 65536, nullptr, nullptr, false},
    {"R1s44r55", 70, 65536, nullptr, nullptr, false},
    {"R1s44r60", 72, 65536, nullptr, nullptr, false},
    {"R1s44r65", 74, 65536, nullptr, nullptr, false},
    {"R1s44r70", 76, 65536, nullptr, nullptr, false},
    {"R1s44r75", 78, 65536, nullptr, nullptr, false},
    {"R1s44r80", 80, 65536, nullptr, nullptr, false},
    {"R1s44r85", 82, 65536, nullptr, nullptr, false},
    {"R1s44r90", 84, 65536, nullptr, nullptr, false},
    {"R1s44r95", 86, 65536, nullptr, nullptr, false},
    {"R1s44r00", 88, 65536, nullptr, nullptr, false},
    {"R1s48r20", 90, 65536, nullptr, nullptr, false},
    {"R1s48r25", 92, 65536, nullptr, nullptr, false},
    {"R1s48r30", 94, 65536, nullptr, nullptr, false},
    {"R1s48r35", 96, 65536, nullptr, nullptr, false},
    {"R1s48r40", 98, 65536, nullptr, nullptr, false},
    {"R1s48r45", 100, 65536, nullptr, nullptr, false},
    {"R1s48r50", 102, 65536, nullptr, nullptr, false},
    {"R1s48r55", 104, 65536, nullptr, nullptr, false},
    {"R1s48r60", 106, 65536, nullptr, nullptr, false},
    {"R1s48r65", 108, 65536, nullptr, nullptr, false},
    {"R1s48r70", 110, 65536, nullptr, nullptr, false},
    {"R1s48r75", 112, 65536, nullptr, nullptr, false},
    {"R1s48r80", 114, 65536, nullptr, nullptr, false},
    {"R1s48r85", 116, 65536, nullptr, nullptr, false},
    {"R1s48r90", 118, 65536, nullptr, nullptr, false},
    {"R1s48r95", 120, 65536, nullptr, nullptr, false},
    {"R1s48r00", 122, 65536, nullptr, nullptr, false},
    {"cmp8", 124, 65536, nullptr, nullptr, false},
    {"aural0", 126, 0, aural0Init, aural0Process, false},
    {"max0", 128, 0, max0Init, max0Process, false},
    {"lex0", 130, kReverbMemWords, lex0Init, lex0Process, false},
    {"apt0", 132, 65536, nullptr, nullptr, false},
    {"ply0", kPly0Index16, kPly0MemWords, ply0Init, ply0Process, true},
    {"cmp0", 136, 0, nullptr, nullptr, false},
    {"wid0", 138, kWidenerMemWords, wid0Init, wid0Process, false},
    {"proto10", 140, 164544, nullptr, nullptr, false},
};

// Every entry owns its two slots, inside the tables.
constexpr bool slotsValid() {
    // The walk counts the expected even slot. For example, after apt0 at 132 the next must be 134,
    // which is kPly0Index16.
    int next = 0;
    for (const KernelEntry& entry : kRegistry) {
        // A gap or a reordering in kRegistry fails the static_assert below at compile time.
        if (entry.evenIndex != next) {
            return false;
        }
        next += 2;
    }
    // The last entry, proto10 at 140, brings next to 142, which has to stay within
    // kSoftDspTableSize.
    return next <= kSoftDspTableSize;
}
static_assert(slotsValid());

}  // namespace

// This is a linear search with strcmp in table order, and the first match wins. A null or unknown
// name returns null.
const KernelEntry* kernelRegistryFind(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const KernelEntry& entry : kRegistry) {
        if (std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// Both tables must hold at least kSoftDspTableSize entries. Every slot is cleared first, so slots
// with no entry stay null.
void kernelRegistryFillTables(SoftDspInitFn* initTable, SoftDspProcessFn* processTable) {
    for (int i = 0; i < kSoftDspTableSize; ++i) {
        initTable[i] = nullptr;
        processTable[i] = nullptr;
    }
    for (const KernelEntry& entry : kRegistry) {
        // The odd slot always gets the entry's functions, even when they are null. For example,
        // aural0 fills only slot 127.
        initTable[entry.evenIndex + 1] = entry.init;
        processTable[entry.evenIndex + 1] = entry.process;
        // Only the entries flagged sixteenBit also fill their even slot. For example, ply0 fills
        // both 134 and 135, and peq8 fills 46 and 47.
        if (entry.sixteenBit) {
            initTable[entry.evenIndex] = entry.init;
            processTable[entry.evenIndex] = entry.process;
        }
    }
}
