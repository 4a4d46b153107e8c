/*
 * Asks the person at the terminal a yes-or-no question, reading the answer from standard input,
 * and gives the exit status when a confirmation is refused.
 */
#include "app/confirm.h"

#include <cctype>
#include <cstdio>

#include "app/console.h"
#include "app/exit_codes.h"
#include "app/stop_signal.h"

namespace {

// Drops every whitespace character, inside the word as well as at its ends, and lowercases the
// rest, so "Y es\n" reads as "yes".
std::string trimmedLower(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return out;
}

}  // namespace

bool confirmOnTerminal(Console& console, const std::string& question) {
    console.line(question + " [y/N]");
    char answer[64];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr)
        return false;
    const std::string word = trimmedLower(answer);
    return word == "y" || word == "yes" || word == "ok";
}

int notConfirmed(Console& console) {
    console.line("Nothing was done.");
    return stopSignalled() ? kExitInterrupted : kExitNotAll;
}
