#pragma once

#include <string>

// `text` folded for comparison without regard to case: every letter in lower
// case (Unicode-aware, with an ASCII fast path). Invalid UTF-8 bytes are kept.
std::string foldCase(const std::string& text);
