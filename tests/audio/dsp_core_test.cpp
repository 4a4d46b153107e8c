/*
 * Tests the software DSP record. comSftwrCreate builds a SoftDspCom holding a SoftDsp.
 * comSftwrSetFunctionIndex picks a kernel by name and word size and sets its table index and
 * memory request. comSftwrInit allocates that memory and runs the kernel's init entry, and
 * comSftwrProcess runs its process entry over frames. The tests pin the call order this needs,
 * where a new selection needs a new init, plus parameter writes, logged errors and a frame counter
 * seeded from a replaceable source.
 */
#include <gtest/gtest.h>

#include "audio/dsp_test_support.h"
#include "audio/kernel_ply0.h"
#include "audio/soft_dsp.h"
#include "platform/status.h"

namespace {

// Each test gets a fresh record logging into log_, so its errors and messages hold only that
// test's output. TearDown clears the counter source, which is set without reference to any record.
class SoftDspCoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(comSftwrCreate(com_, &log_), OKAY); }
    void TearDown() override { comSftwrSetCounterSource(nullptr); }

    SoftDsp* dsp() { return com_->dsp.get(); }

    RecordingSlout log_;
    std::unique_ptr<SoftDspCom> com_;
};

// Exactly eight indices have both an init and a process entry, and every other slot in both tables
// is null. comSftwrDestroy takes the unique_ptr itself and leaves it null.
TEST_F(SoftDspCoreTest, CreateSetsStatusAndInstallsOnlyTheSystemsKernels) {
    EXPECT_EQ(dsp()->status, 1);
    EXPECT_EQ(com_->softDspPresent, 1);
    for (int i = 0; i < kSoftDspTableSize; ++i) {
        const bool installed = i == 46 || i == 47 || i == 127 || i == 129 || i == 131 || i == 134 ||
                               i == 135 || i == 139;
        EXPECT_EQ(dsp()->initTable[i] != nullptr, installed) << "index " << i;
        EXPECT_EQ(dsp()->processTable[i] != nullptr, installed) << "index " << i;
    }
    EXPECT_EQ(comSftwrDestroy(com_), OKAY);
    EXPECT_EQ(com_, nullptr);
}

TEST_F(SoftDspCoreTest, SelectionGivesIndexAndMemoryOfTheRegistry) {
    struct Case {
        const char* name;
        int wordSize;
        int index;
        int32_t mem;
    };
    // Each name and word size maps to an index and a memory request. ply0, for example, sits at
    // 134 for 16-bit and 135 for 32-bit, and peq8, aural0, max0 and cmp0 request no memory.
    const Case cases[] = {
        {"ply0", 32, 135, 409598},   {"ply0", 16, 134, 409598},    {"dly1", 32, 1, 262144},
        {"dly8", 16, 14, 262144},    {"flang1", 32, 17, 65536},    {"pitch2", 16, 30, 65536},
        {"peq8", 32, 47, 0},         {"pan2", 32, 55, 65536},      {"R1s44r20", 16, 56, 65536},
        {"R1s44r00", 32, 89, 65536}, {"R1s48r20", 32, 91, 65536},  {"R1s48r00", 16, 122, 65536},
        {"cmp8", 32, 125, 65536},    {"aural0", 32, 127, 0},       {"max0", 32, 129, 0},
        {"lex0", 32, 131, 140226},   {"apt0", 32, 133, 65536},     {"cmp0", 16, 136, 0},
        {"wid0", 32, 139, 7228},     {"proto10", 32, 141, 164544},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), c.name, c.wordSize, 0), OKAY) << c.name;
        EXPECT_EQ(dsp()->functionIndex, c.index) << c.name;
        EXPECT_EQ(dsp()->requestedMem, c.mem) << c.name;
        EXPECT_EQ(dsp()->wordSize, c.wordSize) << c.name;
    }
    EXPECT_TRUE(log_.errors.empty());
}

TEST_F(SoftDspCoreTest, KeepWordSizeUsesTheStoredSize) {
    // A nonzero last argument keeps the stored word size, so the second call lands on ply0's
    // 32-bit index 135 although 16 was passed.
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "max0", 32, 0), OKAY);
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "ply0", 16, 1), OKAY);
    EXPECT_EQ(dsp()->wordSize, 32);
    EXPECT_EQ(dsp()->functionIndex, 135);
}

// Names must match exactly. A different suffix, other case, empty name or trailing space each
// fails with one logged error, while index and memory keep the last good selection. A null name
// fails too.
TEST_F(SoftDspCoreTest, UnknownNameFailsWithErrorAndKeepsPreviousSelection) {
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "ply0", 32, 0), OKAY);
    for (const char* name : {"ply1", "PLY0", "", "ply0 "}) {
        EXPECT_EQ(comSftwrSetFunctionIndex(com_.get(), name, 32, 0), NOT_OKAY) << name;
    }
    EXPECT_EQ(dsp()->functionIndex, 135);
    EXPECT_EQ(dsp()->requestedMem, kPly0MemWords);
    ASSERT_EQ(log_.errors.size(), 4u);
    EXPECT_EQ(log_.errors[0], "Function index unassigned in comSftwrSetFunctionIndex");
    EXPECT_EQ(comSftwrSetFunctionIndex(com_.get(), nullptr, 32, 0), NOT_OKAY);
}

TEST_F(SoftDspCoreTest, KernelsWithoutAnInstalledEntryFailToInitialiseAndProcess) {
    // Each name selects without error but reaches a slot with no installed entry, so init fails
    // with the logged message and process leaves the buffer untouched.
    for (const auto& [name, size] : std::vector<std::pair<const char*, int>>{{"dly1", 32},
                                                                             {"chor2", 32},
                                                                             {"R1s48r55", 32},
                                                                             {"cmp8", 32},
                                                                             {"proto10", 32},
                                                                             {"aural0", 16},
                                                                             {"wid0", 16},
                                                                             {"peq1", 32}}) {
        log_.errors.clear();
        ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), name, size, 0), OKAY);
        EXPECT_EQ(comSftwrInit(com_.get(), 3, 44100), NOT_OKAY) << name;
        ASSERT_FALSE(log_.errors.empty()) << name;
        EXPECT_EQ(log_.errors.back(), "Return NOT_OKAY from *comSftDspInitPtr");
        float buffer[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        EXPECT_EQ(comSftwrProcess(com_.get(), buffer, 2), NOT_OKAY) << name;
        EXPECT_EQ(buffer[0], 0.1f);
    }
}

TEST_F(SoftDspCoreTest, ProcessingBeforeInitFailsAndLeavesTheBuffer) {
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "ply0", 32, 0), OKAY);
    float buffer[2] = {0.5f, -0.5f};
    // Process before any init fails and leaves the buffer as it was.
    EXPECT_EQ(comSftwrProcess(com_.get(), buffer, 1), NOT_OKAY);
    EXPECT_EQ(buffer[0], 0.5f);
    // A kernel initialised without memory fails instead of running without it.
    EXPECT_EQ(comSftwrInit(com_.get(), kSoftDspInitDefaults, 44100), NOT_OKAY);
    EXPECT_EQ(comSftwrProcess(com_.get(), buffer, 1), NOT_OKAY);
    // Selecting again needs a new init.
    ASSERT_EQ(comSftwrInit(com_.get(), 3, 44100), OKAY);
    EXPECT_EQ(comSftwrProcess(com_.get(), buffer, 1), OKAY);
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "ply0", 32, 0), OKAY);
    EXPECT_EQ(comSftwrProcess(com_.get(), buffer, 1), NOT_OKAY);
}

// Init with 3 allocates requestedMem words, and a second init with kSoftDspInitAlloc at the same
// size keeps the same block. wid0 then resizes it to 7228 words. Allocating for max0, which
// requests 0, frees the block and leaves allocatedMem at 0.
TEST_F(SoftDspCoreTest, AllocationKeepsResizesAndFrees) {
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "ply0", 32, 0), OKAY);
    ASSERT_EQ(comSftwrInit(com_.get(), 3, 44100), OKAY);
    EXPECT_EQ(dsp()->allocatedMem, kPly0MemWords);
    const DspWord* block = dsp()->mem.get();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(comSftwrInit(com_.get(), kSoftDspInitAlloc, 44100), OKAY);
    EXPECT_EQ(dsp()->mem.get(), block) << "an unchanged size keeps the block";

    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "wid0", 32, 0), OKAY);
    ASSERT_EQ(comSftwrInit(com_.get(), 3, 44100), OKAY);
    EXPECT_EQ(dsp()->allocatedMem, 7228);

    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "max0", 32, 0), OKAY);
    ASSERT_EQ(comSftwrAllocDspMem(dsp()), OKAY);
    EXPECT_EQ(dsp()->allocatedMem, 0);
    EXPECT_EQ(dsp()->mem, nullptr);
    EXPECT_EQ(comSftwrAllocDspMem(nullptr), NOT_OKAY);
}

// A negative request makes allocation fail. The failure clears wid0's earlier block and
// allocatedMem, logs two lines, and process fails afterwards.
TEST_F(SoftDspCoreTest, FailedAllocationReportsAndClears) {
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "wid0", 32, 0), OKAY);
    ASSERT_EQ(comSftwrInit(com_.get(), 3, 44100), OKAY);
    dsp()->requestedMem = -5;  // no allocation can satisfy this
    EXPECT_EQ(comSftwrInit(com_.get(), 3, 44100), NOT_OKAY);
    EXPECT_EQ(dsp()->mem, nullptr);
    EXPECT_EQ(dsp()->allocatedMem, 0);
    ASSERT_EQ(log_.errors.size(), 2u);
    EXPECT_EQ(log_.errors[0], "Memory allocation failed in comSftwrAllocDspMem");
    EXPECT_EQ(log_.errors[1], "Return NOT_OKAY from comSftwrAllocDspMem");
    float buffer[2] = {0.5f, 0.5f};
    EXPECT_EQ(comSftwrProcess(com_.get(), buffer, 1), NOT_OKAY);
}

// Offsets run from 0 to kSoftDspParamWords - 1, and an out-of-range offset fails without setting
// paramsChanged. Int and long writes land in .i, real writes in .f as a float. A null record or
// softDspPresent of 0 fails, and a disabled record answers OKAY but keeps the old value.
TEST_F(SoftDspCoreTest, ParameterWritesStoreWordsAndCheckOffsets) {
    EXPECT_EQ(comWriteParamInt(com_.get(), -1, 5), NOT_OKAY);
    EXPECT_EQ(comWriteParamLong(com_.get(), -1, 5), NOT_OKAY);
    EXPECT_EQ(comWriteParamReal(com_.get(), -1, 5.0), NOT_OKAY);
    EXPECT_EQ(comWriteParamInt(com_.get(), kSoftDspParamWords, 5), NOT_OKAY);
    EXPECT_EQ(dsp()->paramsChanged, 0);

    EXPECT_EQ(comWriteParamInt(com_.get(), 0, 7), OKAY);
    EXPECT_EQ(dsp()->params[0].i, 7);
    EXPECT_EQ(dsp()->paramsChanged, 1);
    EXPECT_EQ(comWriteParamLong(com_.get(), kSoftDspParamWords - 1, -9), OKAY);
    EXPECT_EQ(dsp()->params[kSoftDspParamWords - 1].i, -9);
    // The double is stored as float, so it must equal the float literal 1.7179084f.
    EXPECT_EQ(comWriteParamReal(com_.get(), 1044, 1.7179083919525146), OKAY);
    EXPECT_EQ(dsp()->params[1044].f, 1.7179084f);

    EXPECT_EQ(comWriteParamInt(nullptr, 0, 1), NOT_OKAY);
    com_->softDspPresent = 0;
    EXPECT_EQ(comWriteParamInt(com_.get(), 0, 1), NOT_OKAY);
    com_->softDspPresent = 1;

    com_->disabled = 1;
    EXPECT_EQ(comWriteParamInt(com_.get(), 0, 99), OKAY);
    EXPECT_EQ(dsp()->params[0].i, 7) << "a disabled record ignores writes";
    EXPECT_TRUE(log_.messages.empty());
}

// With registerDump set, each write logs two messages: the type and value, then the offset
// indented by three spaces.
TEST_F(SoftDspCoreTest, RegisterDumpLogsEveryWrite) {
    com_->registerDump = 1;
    ASSERT_EQ(comWriteParamInt(com_.get(), 36, 1), OKAY);
    ASSERT_EQ(comWriteParamLong(com_.get(), 1049, 33), OKAY);
    ASSERT_EQ(comWriteParamReal(com_.get(), 20, 0.5), OKAY);
    const std::vector<std::string> expected = {"(int) value=1",    "   mem_offset=36",
                                               "(long) value=33",  "   mem_offset=1049",
                                               "(real) value=0.5", "   mem_offset=20"};
    EXPECT_EQ(log_.messages, expected);
}

TEST_F(SoftDspCoreTest, FrameCounterIsSeededAtInitAndCountsFrames) {
    // The source returns 441000 × 7 + 1234 = 3088234, and init keeps 1234, the remainder after
    // dividing by 441000; init also clears spareFloat. 100 frames and then 0 frames bring the
    // counter to 1334, while a null buffer or a negative count fails.
    comSftwrSetCounterSource([]() -> uint64_t { return 441000u * 7 + 1234; });
    ASSERT_EQ(comSftwrSetFunctionIndex(com_.get(), "max0", 32, 0), OKAY);
    dsp()->spareFloat = 3.0f;
    ASSERT_EQ(comSftwrInit(com_.get(), 3, 44100), OKAY);
    EXPECT_EQ(dsp()->frameCounter, 1234u);
    EXPECT_EQ(dsp()->spareFloat, 0.0f);
    std::vector<float> buffer(200, 0.0f);
    ASSERT_EQ(comSftwrProcess(com_.get(), buffer.data(), 100), OKAY);
    ASSERT_EQ(comSftwrProcess(com_.get(), buffer.data(), 0), OKAY);
    EXPECT_EQ(dsp()->frameCounter, 1334u);
    EXPECT_EQ(comSftwrProcess(com_.get(), nullptr, 5), NOT_OKAY);
    EXPECT_EQ(comSftwrProcess(com_.get(), buffer.data(), -1), NOT_OKAY);
}

// Without a logger, failures still return NOT_OKAY and register dumps log nothing. apt0 selects,
// but its init fails because index 133 has no installed entry, and destroying an empty pointer
// fails.
TEST(SoftDspCoreNoLogger, FailuresWithoutALoggerStayQuiet) {
    std::unique_ptr<SoftDspCom> com;
    ASSERT_EQ(comSftwrCreate(com, nullptr), OKAY);
    EXPECT_EQ(comSftwrSetFunctionIndex(com.get(), "nothing", 32, 0), NOT_OKAY);
    ASSERT_EQ(comSftwrSetFunctionIndex(com.get(), "apt0", 32, 0), OKAY);
    EXPECT_EQ(comSftwrInit(com.get(), 3, 44100), NOT_OKAY);
    com->registerDump = 1;
    EXPECT_EQ(comWriteParamInt(com.get(), 3, 1), OKAY);
    EXPECT_EQ(comSftwrInit(nullptr, 3, 44100), NOT_OKAY);
    EXPECT_EQ(comSftwrProcess(nullptr, nullptr, 0), NOT_OKAY);
    std::unique_ptr<SoftDspCom> none;
    EXPECT_EQ(comSftwrDestroy(none), NOT_OKAY);
}

}  // namespace
