// The WAV file class and the media host's interface answer one family of
// result codes: a file that includes both compiles, and a code from either
// reads the same way.

#include <gtest/gtest.h>

#include "audio/wav_file.h"
#include "mediahost/api/itunes.h"

namespace {

TEST(ResultCodes, TheWavFileAndTheHostShareOneFamily) {
    CWave wave;
    const HRESULT missing = wave.Open("/nonexistent-folder/none.wav", nullptr, CWave::kModeRead);
    EXPECT_TRUE(FAILED(missing));
    EXPECT_NE(missing, S_OK);

    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(FAILED(RPC_E_SERVERCALL_RETRYLATER));
    EXPECT_TRUE(FAILED(ITUNES_E_CONVERSIONINPROGRESS));
    EXPECT_EQ(static_cast<uint32_t>(E_FAIL), 0x80004005u);
}

}  // namespace
