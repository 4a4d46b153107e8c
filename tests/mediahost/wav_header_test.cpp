/*
 * Checks that wavHeader16 builds the 44-byte PCM header field by field, decoded the way a WAV
 * reader decodes it. The cases cover stereo and mono, an empty data chunk, and the largest data
 * size whose RIFF size still fits in 32 bits.
 */
#include "mediahost/wav_header.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Little-endian decode that walks from the last byte down, so {0x2c, 0x01} gives 0x012c = 300.
uint32_t little(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Every field of the header, read back as a WAV reader reads it.
TEST(WavHeader, FieldsForMonoAndStereo) {
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint32_t dataBytes;
    };
    // 176400 is one second of 44.1 kHz stereo 16-bit audio. 0xffffffff - 36 makes the RIFF size
    // exactly 0xffffffff.
    const Case cases[] = {{2, 44100, 176400}, {1, 22050, 0}, {2, 48000, 0xffffffffu - 36}};
    for (const Case& c : cases) {
        const auto h = mediahost::wavHeader16(c.dataBytes, c.channels, c.rate);
        ASSERT_EQ(h.size(), 44u);
        EXPECT_EQ(std::memcmp(h.data(), "RIFF", 4), 0);
        EXPECT_EQ(little(&h[4], 4), c.dataBytes + 36);
        EXPECT_EQ(std::memcmp(&h[8], "WAVEfmt ", 8), 0);
        EXPECT_EQ(little(&h[16], 4), 16u);
        EXPECT_EQ(little(&h[20], 2), 1u);  // PCM
        EXPECT_EQ(little(&h[22], 2), c.channels);
        EXPECT_EQ(little(&h[24], 4), c.rate);
        EXPECT_EQ(little(&h[28], 4), c.rate * c.channels * 2u);
        EXPECT_EQ(little(&h[32], 2), c.channels * 2u);
        EXPECT_EQ(little(&h[34], 2), 16u);
        EXPECT_EQ(std::memcmp(&h[36], "data", 4), 0);
        EXPECT_EQ(little(&h[40], 4), c.dataBytes);
    }
}

}  // namespace
