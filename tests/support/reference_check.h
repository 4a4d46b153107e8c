#pragma once

// Outputs checked against a reference file stored with the tests. On a
// mismatch the output is written to `<name>.actual` beside the reference
// (`<name>` the reference's name without its extension), so that it can be
// looked at or, once found right, copied over the reference.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testkit {

// Where the output of a mismatch goes.
std::filesystem::path actualPathFor(const std::filesystem::path& reference);
// Writes `output` there; the path written.
std::filesystem::path writeActual(const std::filesystem::path& reference,
                                  const std::string& output);
// The stored bytes; nothing when the reference cannot be read.
std::optional<std::string> readReference(const std::filesystem::path& reference);
// True when IZEL_WRITE_REFERENCE=1: the run writes its outputs as the new
// references instead of checking them.
bool writingReferences();

// `output` byte for byte the stored reference. With IZEL_WRITE_REFERENCE=1
// the output is stored as the reference and the check passes.
::testing::AssertionResult matchesStoredReference(const std::filesystem::path& reference,
                                                  const std::string& output);

}  // namespace testkit
