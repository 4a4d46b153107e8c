// Two instances of "ply0" share nothing: the pre-filter's state and the
// dither noise generator are each instance's own, so passes running at once
// in one process give what they give one after the other.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/dsp_test_support.h"
#include "audio/kernel_ply0.h"
#include "platform/status.h"

namespace {

// A pass through "ply0" with every stage on, the pre-filter on and dithered
// output with the given noise: the state that used to be process-wide.
std::vector<float> onePass(int noiseKind, uint32_t signalSeed) {
    std::vector<float> out;
    auto com = makeKernel("ply0", 44100, 1);
    if (com == nullptr) {
        return out;
    }
    SoftDspCom* c = com.get();
    comWriteParamInt(c, ply0::kBassOn, 1);
    comWriteParamInt(c, ply0::kPreFilterOn, 1);
    comWriteParamInt(c, ply0::kPreFilterSelect, 2);
    comWriteParamInt(c, ply0::kPreFilterVariant, 1);
    comWriteParamInt(c, ply0::kMaximizerDitherOn, 1);
    comWriteParamInt(c, ply0::kMaximizerDitherBits, 0);
    comWriteParamInt(c, ply0::kMaximizerDitherNoise, noiseKind);
    out = noiseSignal(2 * 6000, 0.4f, signalSeed);
    for (int done = 0; done < 6000; done += 500) {
        if (comSftwrProcess(c, out.data() + 2 * done, 500) != OKAY) {
            return {};
        }
    }
    return out;
}

TEST(KernelInstances, PassesAtOnceGiveWhatTheyGiveOneAfterTheOther) {
    for (int noiseKind : {1, 2, 3}) {
        const std::vector<float> first = onePass(noiseKind, 7);
        const std::vector<float> second = onePass(noiseKind, 7);
        ASSERT_FALSE(first.empty());
        // A second instance starts where the first did.
        EXPECT_TRUE(bitIdentical(first, second)) << noiseKind;

        std::vector<float> a;
        std::vector<float> b;
        std::vector<float> other;
        std::thread ta([&] { a = onePass(noiseKind, 7); });
        std::thread tb([&] { b = onePass(noiseKind, 7); });
        std::thread tc([&] { other = onePass(noiseKind, 99); });
        ta.join();
        tb.join();
        tc.join();
        EXPECT_TRUE(bitIdentical(first, a)) << noiseKind;
        EXPECT_TRUE(bitIdentical(first, b)) << noiseKind;
        EXPECT_EQ(other, onePass(noiseKind, 99)) << noiseKind;
    }
}

}  // namespace
