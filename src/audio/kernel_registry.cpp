#include "audio/kernel_registry.h"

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
    return sampleRate > 0 ? exciterInit(params, flags) : NOT_OKAY;
}
int aural0Process(float* buffer, int frames, DspWord* params, DspWord*, SoftDsp*, DspWord*, int) {
    exciterProcess(buffer, frames, params);
    return OKAY;
}

int max0Init(DspWord* params, DspWord*, int32_t, SoftDsp*, int flags, int sampleRate) {
    return maximizerInit(params, flags, sampleRate);
}
int max0Process(float* buffer, int frames, DspWord* params, DspWord*, SoftDsp*, DspWord*, int) {
    maximizerProcess(buffer, frames, params);
    return OKAY;
}

int lex0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp*, int flags, int sampleRate) {
    return reverbInit(params, mem, memWords, flags, sampleRate);
}
int lex0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp*, DspWord*, int) {
    reverbProcess(buffer, frames, params, mem);
    return OKAY;
}

int wid0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp*, int flags, int sampleRate) {
    return widenerInit(params, mem, memWords, flags, sampleRate);
}
int wid0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp*, DspWord*, int) {
    widenerProcess(buffer, frames, params, mem);
    return OKAY;
}

}  // namespace

void kernelRegistryFillTables(SoftDspInitFn* initTable, SoftDspProcessFn* processTable) {
    for (int i = 0; i < kSoftDspTableSize; ++i) {
        initTable[i] = nullptr;
        processTable[i] = nullptr;
    }
    initTable[46] = initTable[47] = peqInit;
    processTable[46] = processTable[47] = peqProcess;
    initTable[127] = aural0Init;
    processTable[127] = aural0Process;
    initTable[129] = max0Init;
    processTable[129] = max0Process;
    initTable[131] = lex0Init;
    processTable[131] = lex0Process;
    initTable[kPly0Index16] = initTable[kPly0Index32] = ply0Init;
    processTable[kPly0Index16] = processTable[kPly0Index32] = ply0Process;
    initTable[139] = wid0Init;
    processTable[139] = wid0Process;
}
