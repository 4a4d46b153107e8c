/*
 * Checks that TagsPutBigEndian32 stores the most significant byte first, that TagsGetBigEndian32
 * reads boundary values back, and that null pointers give NOT_OKAY.
 */
#include "tags/big_endian.h"

#include <gtest/gtest.h>

#include "platform/status.h"

TEST(BigEndian, RoundTripsAndUsesNetworkOrder) {
    unsigned char bytes[4];
    ASSERT_EQ(TagsPutBigEndian32(0x0e5459cfu, bytes), OKAY);
    EXPECT_EQ(bytes[0], 0x0e);
    EXPECT_EQ(bytes[1], 0x54);
    EXPECT_EQ(bytes[2], 0x59);
    EXPECT_EQ(bytes[3], 0xcf);
    for (std::uint32_t value : {0u, 1u, 56u, 0x80000000u, 0xffffffffu}) {
        // Seeded with 7 so a read that writes nothing cannot pass for 0.
        std::uint32_t back = 7;
        TagsPutBigEndian32(value, bytes);
        ASSERT_EQ(TagsGetBigEndian32(bytes, &back), OKAY);
        EXPECT_EQ(back, value);
    }
    EXPECT_EQ(TagsPutBigEndian32(1, nullptr), NOT_OKAY);
    EXPECT_EQ(TagsGetBigEndian32(bytes, nullptr), NOT_OKAY);
}
