/*
 * Reads a raw AAC frame's head with a bounds-checked bit reader: element id and tag, the single
 * channel's gain or the pair's common-window flag, then the window fields; a short frame or
 * another element gives -1.
 */
#include "mediahost/aac_window.h"

namespace {

// Reads the bits of a frame from its start, most significant first.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}
    bool read(int count, uint32_t& value) {
        // Checked before any bit is read, so a frame that is too short fails without moving the
        // position.
        if (at_ + static_cast<size_t>(count) > bits_)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            value = (value << 1) | ((data_[at_ / 8] >> (7 - at_ % 8)) & 1u);
        return true;
    }

  private:
    const uint8_t* data_;
    size_t bits_;
    size_t at_ = 0;
};

constexpr uint32_t kSingleChannel = 0;
constexpr uint32_t kChannelPair = 1;

}  // namespace

int aacFrameWindow(const uint8_t* frame, size_t size) {
    BitReader bits(frame, size);
    uint32_t element = 0, tag = 0, skipped = 0;
    if (!bits.read(3, element) || !bits.read(4, tag))
        return -1;
    if (element == kSingleChannel) {
        if (!bits.read(8, skipped))  // global gain
            return -1;
    } else if (element == kChannelPair) {
        uint32_t common = 0;
        // Without a common window each channel has its own window, so there is no single answer.
        if (!bits.read(1, common) || common == 0)
            return -1;
    } else {
        return -1;
    }
    uint32_t reserved = 0, sequence = 0, shape = 0;
    if (!bits.read(1, reserved) || !bits.read(2, sequence) || !bits.read(1, shape))
        return -1;
    // Sequence 2 with shape 1 gives (2 << 1) | 1 = 5.
    return static_cast<int>(sequence << 1 | shape);
}
