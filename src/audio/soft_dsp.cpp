/*
 * Hosts one selectable DSP kernel: creates its records, selects a kernel by registry name, sizes
 * its DSP memory, initialises it for a sample rate, stores parameter words and runs it over float
 * buffers in place. The order needed is create, select, init (with the allocation flag when the
 * memory size changed), then any writes and processing calls. Selecting a kernel clears the
 * initialised flag, so a selection must be followed by a new init before processing succeeds. A
 * process-wide counter source, replaceable at any time, seeds each instance's frame counter at
 * init.
 */
#include "audio/soft_dsp.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>

#include "audio/kernel_registry.h"
#include "platform/status.h"
#include "platform/trace_log.h"

namespace {

// The raw tick count of the steady clock, whose unit depends on the library.
uint64_t steadyCounter() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Atomic, so the counter source may be replaced from one thread while another thread initialises
// an instance.
std::atomic<SoftDspCounterFn> gCounterSource{nullptr};

void errorBox(CSlout* logger, const char* text) {
    if (logger != nullptr) {
        logger->ErrorW(1, text);
    }
}

// The line is first stored in the record's text buffer and then logged from there.
void logLine(SoftDspCom* com, const char* text) {
    com->text = text;
    if (com->logger != nullptr) {
        com->logger->MessageW(1, com->text);
    }
}

// Sets the status word of a new instance.
int com_SetSoftDspStatus(SoftDsp* dsp) {
    if (dsp == nullptr) {
        return NOT_OKAY;
    }
    dsp->status = 1;
    return OKAY;
}

// Checks shared by the three parameter writes; `store` false means the write
// is accepted and ignored.
int checkWrite(SoftDspCom* com, long offset, bool& store) {
    // `store` is cleared first so no failing path leaves it set.
    store = false;
    if (com == nullptr || offset < 0 || offset >= kSoftDspParamWords) {
        return NOT_OKAY;
    }
    if (com->softDspPresent == 0 || com->dsp == nullptr) {
        return NOT_OKAY;
    }
    // A disabled instance still validates the offset and answers OKAY but stores nothing.
    store = com->disabled == 0;
    return OKAY;
}

void logWrite(SoftDspCom* com, const char* valueLine, long offset) {
    if (com->registerDump == 0) {
        return;
    }
    logLine(com, valueLine);
    char line[64];
    std::snprintf(line, sizeof line, "   mem_offset=%ld", offset);
    logLine(com, line);
}

}  // namespace

int comSftwrCreate(std::unique_ptr<SoftDspCom>& out, CSlout* logger) {
    // `out` is emptied first, so any failure below leaves it empty and the partly built record is
    // freed.
    out.reset();
    auto com = std::unique_ptr<SoftDspCom>(new (std::nothrow) SoftDspCom);
    if (com == nullptr) {
        return NOT_OKAY;
    }
    com->logger = logger;
    com->softDspPresent = 1;
    com->dsp = std::unique_ptr<SoftDsp>(new (std::nothrow) SoftDsp);
    if (com->dsp == nullptr) {
        return NOT_OKAY;
    }
    com->dsp->logger = logger;
    // The kernel tables are filled before the record is handed out; init and process index into
    // them.
    kernelRegistryFillTables(com->dsp->initTable.data(), com->dsp->processTable.data());
    if (com_SetSoftDspStatus(com->dsp.get()) != OKAY) {
        logLine(com.get(), "Call to com_SetSoftDspStatus() failed");
        return NOT_OKAY;
    }
    out = std::move(com);
    return OKAY;
}

int comSftwrDestroy(std::unique_ptr<SoftDspCom>& com) {
    if (com == nullptr) {
        return NOT_OKAY;
    }
    if (com->dsp != nullptr) {
        // The DSP memory is freed explicitly and its size zeroed before both records are freed.
        com->dsp->mem.reset();
        com->dsp->allocatedMem = 0;
    }
    com.reset();
    return OKAY;
}

int comSftwrSetFunctionIndex(SoftDsp* dsp, const char* name, int wordSize, int keepWordSize) {
    if (dsp == nullptr || name == nullptr) {
        return NOT_OKAY;
    }
    // With keepWordSize set, the word size from an earlier selection decides the index.
    if (keepWordSize == 0) {
        dsp->wordSize = wordSize;
    }
    if (const KernelEntry* entry = kernelRegistryFind(name); entry != nullptr) {
        dsp->requestedMem = entry->memWords;
        // For example an even index of 10 gives 11 for word size 32 and 10 for any other size.
        dsp->functionIndex = entry->evenIndex + (dsp->wordSize == 32 ? 1 : 0);
        // A new selection must be initialised again before processing.
        dsp->initialised = 0;
        return OKAY;
    }
    errorBox(dsp->logger, "Function index unassigned in comSftwrSetFunctionIndex");
    return NOT_OKAY;
}

int comSftwrSetFunctionIndex(SoftDspCom* com, const char* name, int wordSize, int keepWordSize) {
    if (com == nullptr) {
        return NOT_OKAY;
    }
    return comSftwrSetFunctionIndex(com->dsp.get(), name, wordSize, keepWordSize);
}

int comSftwrAllocDspMem(SoftDsp* dsp) {
    if (dsp == nullptr) {
        return NOT_OKAY;
    }
    if (dsp->requestedMem < 0) {
        dsp->mem.reset();
        dsp->allocatedMem = 0;
        errorBox(dsp->logger, "Memory allocation failed in comSftwrAllocDspMem");
        return NOT_OKAY;
    }
    // A same-size request keeps the existing memory without clearing it.
    if (dsp->mem != nullptr && dsp->allocatedMem == dsp->requestedMem) {
        return OKAY;
    }
    if (dsp->mem == nullptr && dsp->requestedMem == 0) {
        dsp->allocatedMem = 0;
        return OKAY;
    }
    dsp->mem.reset();
    dsp->allocatedMem = 0;
    if (dsp->requestedMem == 0) {
        return OKAY;
    }
    // The trailing () zero-fills the new words; any failure leaves no memory and a size of 0.
    dsp->mem.reset(new (std::nothrow) DspWord[static_cast<size_t>(dsp->requestedMem)]());
    if (dsp->mem == nullptr) {
        errorBox(dsp->logger, "Memory allocation failed in comSftwrAllocDspMem");
        return NOT_OKAY;
    }
    dsp->allocatedMem = dsp->requestedMem;
    return OKAY;
}

int comSftwrInit(SoftDspCom* com, int flags, int sampleRate) {
    if (com == nullptr || com->dsp == nullptr) {
        return NOT_OKAY;
    }
    SoftDsp* dsp = com->dsp.get();
    dsp->initialised = 0;
    SoftDspCounterFn counter = gCounterSource.load();
    // The counter, or the steady clock when none is set, is reduced modulo 441000 at every init.
    dsp->frameCounter =
        static_cast<uint32_t>((counter != nullptr ? counter() : steadyCounter()) % 441000u);
    dsp->spareFloat = 0.0f;
    // Memory is resized only with the allocation flag; without it the kernel gets whatever memory
    // is already allocated.
    if ((flags & kSoftDspInitAlloc) != 0 && comSftwrAllocDspMem(dsp) != OKAY) {
        errorBox(com->logger, "Return NOT_OKAY from comSftwrAllocDspMem");
        return NOT_OKAY;
    }
    SoftDspInitFn init = nullptr;
    if (dsp->functionIndex >= 0 && dsp->functionIndex < kSoftDspTableSize) {
        init = dsp->initTable[static_cast<size_t>(dsp->functionIndex)];
    }
    // The process table is indexed only after `init` was found, which already proved the index in
    // range; both entries must be installed.
    if (init == nullptr || dsp->processTable[static_cast<size_t>(dsp->functionIndex)] == nullptr ||
        init(dsp->params.data(), dsp->mem.get(), dsp->allocatedMem, dsp, flags, sampleRate) !=
            OKAY) {
        errorBox(com->logger, "Return NOT_OKAY from *comSftDspInitPtr");
        return NOT_OKAY;
    }
    dsp->initialised = 1;
    return OKAY;
}

int comWriteParamInt(SoftDspCom* com, long offset, int value) {
    bool store = false;
    if (checkWrite(com, offset, store) != OKAY) {
        return NOT_OKAY;
    }
    if (!store) {
        return OKAY;
    }
    com->dsp->params[static_cast<size_t>(offset)].i = value;
    com->dsp->paramsChanged = 1;
    char line[64];
    std::snprintf(line, sizeof line, "(int) value=%d", value);
    logWrite(com, line, offset);
    return OKAY;
}

int comWriteParamLong(SoftDspCom* com, long offset, long value) {
    bool store = false;
    if (checkWrite(com, offset, store) != OKAY) {
        return NOT_OKAY;
    }
    if (!store) {
        return OKAY;
    }
    // The long is truncated to 32 bits before it is stored.
    com->dsp->params[static_cast<size_t>(offset)].i = static_cast<int32_t>(value);
    com->dsp->paramsChanged = 1;
    char line[64];
    std::snprintf(line, sizeof line, "(long) value=%ld", value);
    logWrite(com, line, offset);
    return OKAY;
}

int comWriteParamReal(SoftDspCom* com, long offset, double value) {
    bool store = false;
    if (checkWrite(com, offset, store) != OKAY) {
        return NOT_OKAY;
    }
    if (!store) {
        return OKAY;
    }
    // The double is narrowed to a 32-bit float.
    com->dsp->params[static_cast<size_t>(offset)].f = static_cast<float>(value);
    com->dsp->paramsChanged = 1;
    char line[64];
    std::snprintf(line, sizeof line, "(real) value=%g", value);
    logWrite(com, line, offset);
    return OKAY;
}

int comSftwrProcess(SoftDspCom* com, float* buffer, int frames) {
    // A null buffer is accepted only for 0 frames.
    if (com == nullptr || com->dsp == nullptr || frames < 0 || (buffer == nullptr && frames > 0)) {
        return NOT_OKAY;
    }
    SoftDsp* dsp = com->dsp.get();
    if (dsp->initialised == 0 || dsp->functionIndex < 0 ||
        dsp->functionIndex >= kSoftDspTableSize) {
        return NOT_OKAY;
    }
    SoftDspProcessFn process = dsp->processTable[static_cast<size_t>(dsp->functionIndex)];
    if (process == nullptr) {
        return NOT_OKAY;
    }
    int result = process(buffer, frames, dsp->params.data(), dsp->mem.get(), dsp,
                         dsp->kernelScratch.data(), 1);
    // The frames are added whatever the kernel returns; the 32-bit counter wraps on overflow.
    dsp->frameCounter += static_cast<uint32_t>(frames);
    return result;
}

void comSftwrSetCounterSource(SoftDspCounterFn fn) {
    // Storing null makes the next init fall back to the steady clock.
    gCounterSource.store(fn);
}
