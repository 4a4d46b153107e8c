#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "audio/soft_dsp.h"

// Typed views of the kernels' parameter blocks. A kernel's words stay where
// the port and the soft DSP core put them (the parameter memory is the only
// storage); each kernel lays a struct over its block whose fields sit at the
// word numbers its header declares, so that processing reads named fields
// instead of word indices. Every field is a 32-bit word (float, int32_t or a
// pair for a double), so a block needs no more than the word alignment.

// Words 0..4 of every stage's block: three words the stages do not use, the
// sample rate (stages that need it) and the stereo flag.
struct StageHead {
    DspWord unused0[3];
    int32_t rate;
    int32_t stereo;
};
static_assert(offsetof(StageHead, rate) == stage_word::kRate * sizeof(DspWord));
static_assert(offsetof(StageHead, stereo) == stage_word::kStereoFlag * sizeof(DspWord));

// A double kept in two words (the words are only 4-byte aligned).
struct PackedDouble {
    DspWord words[2];
    double get() const {
        double v;
        std::memcpy(&v, words, sizeof v);
        return v;
    }
    void set(double v) { std::memcpy(words, &v, sizeof v); }
};
static_assert(sizeof(PackedDouble) == 2 * sizeof(DspWord));

// The block at `words` as the kernel's struct `Block`.
template <typename Block>
Block& kernelBlock(DspWord* words) {
    static_assert(std::is_standard_layout_v<Block> && std::is_trivially_copyable_v<Block>);
    static_assert(alignof(Block) <= alignof(DspWord) && sizeof(Block) % sizeof(DspWord) == 0);
    return *reinterpret_cast<Block*>(words);
}
template <typename Block>
const Block& kernelBlock(const DspWord* words) {
    return kernelBlock<Block>(const_cast<DspWord*>(words));
}

// True when `field` (a byte offset from offsetof) is word `word` of its block.
constexpr bool atWord(size_t byteOffset, int word) {
    return byteOffset == static_cast<size_t>(word) * sizeof(DspWord);
}
