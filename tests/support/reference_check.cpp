/*
 * Compares test output byte for byte with a stored reference file, or, with IZEL_WRITE_REFERENCE
 * set to 1, replaces the reference instead. On a mismatch or an unreadable reference the output
 * goes to a sibling .actual file, and the failure message names that file and the first differing
 * byte.
 */
#include "support/reference_check.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testkit {

std::filesystem::path actualPathFor(const std::filesystem::path& reference) {
    std::filesystem::path actual = reference;
    // Swaps only the last extension: tests/out/song.txt becomes tests/out/song.actual; a name
    // without an extension gets .actual appended.
    return actual.replace_extension(".actual");
}

std::filesystem::path writeActual(const std::filesystem::path& reference,
                                  const std::string& output) {
    const std::filesystem::path actual = actualPathFor(reference);
    std::ofstream(actual, std::ios::binary | std::ios::trunc)
        .write(output.data(), static_cast<std::streamsize>(output.size()));
    return actual;
}

std::optional<std::string> readReference(const std::filesystem::path& reference) {
    std::ifstream in(reference, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writingReferences() {
    const char* write = std::getenv("IZEL_WRITE_REFERENCE");
    // Only the first character is looked at, so any value beginning with 1 turns writing on.
    return write != nullptr && *write == '1';
}

::testing::AssertionResult matchesStoredReference(const std::filesystem::path& reference,
                                                  const std::string& output) {
    if (writingReferences()) {
        std::ofstream(reference, std::ios::binary | std::ios::trunc)
            .write(output.data(), static_cast<std::streamsize>(output.size()));
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    const std::optional<std::string> stored = readReference(reference);
    if (stored && *stored == output)
        return ::testing::AssertionSuccess();
    const std::filesystem::path actual = writeActual(reference, output);
    auto failure = ::testing::AssertionFailure();
    if (!stored) {
        failure << "cannot read the reference " << reference;
    } else {
        // Counts the shared prefix: stored abc against output abd gives byte 2; when one is a
        // prefix of the other, at ends at the shorter length.
        size_t at = 0;
        while (at < stored->size() && at < output.size() && (*stored)[at] == output[at])
            ++at;
        failure << reference << " (" << stored->size() << " bytes) and the output ("
                << output.size() << " bytes) differ from byte " << at;
    }
    return failure << "; output written to " << actual;
}

}  // namespace testkit
