// izel backups [count|restore|delete] [--yes]: the originals that replaced
// songs were backed up as, with the Restore and Delete dialogs' texts.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/confirm.h"
#include "app/console.h"
#include "app/engine_session.h"
#include "app/exit_codes.h"
#include "app/help.h"
#include "app/stop_signal.h"
#include "engine/operations_store.h"
#include "platform/status.h"
#include "ui/text/message_texts.h"
#include "ui/text/ui_strings.h"

namespace {

enum class BackupsAction { Count, Restore, Delete };

struct BackupsArgs {
    BackupsAction action = BackupsAction::Count;
    bool yes = false;
};

// The action word must be the first argument that is not --yes, and at most one may appear. --yes
// is allowed once, anywhere. For example "--yes restore" parses, while "restore delete" and "--yes
// --yes" give nullopt. No arguments at all means Count.
std::optional<BackupsArgs> parseArgs(const std::vector<std::string>& args) {
    BackupsArgs parsed;
    bool named = false;
    for (const std::string& arg : args) {
        const bool first = !named;
        if (arg == "--yes" && !parsed.yes)
            parsed.yes = true;
        else if (arg == "count" && first)
            parsed.action = BackupsAction::Count;
        else if (arg == "restore" && first)
            parsed.action = BackupsAction::Restore;
        else if (arg == "delete" && first)
            parsed.action = BackupsAction::Delete;
        else
            return std::nullopt;
        // Only an action word sets named; --yes never does.
        named = named || arg != "--yes";
    }
    return parsed;
}

// The dialog's first sentence: "You have 2 original songs backed up."
std::string countLine(int count) {
    // Keeps the text up to its first newline; if there is no newline, find gives npos and substr
    // keeps the whole text.
    const std::string text = restoreBackupsText(count);
    return text.substr(0, text.find('\n'));
}

// The Restore or Delete dialog, then the work on OK.
int restoreOrDelete(Console& console, EngineSession& session, const BackupsArgs& args, int count) {
    // The dialog texts are picked by number for restore or delete, then the matching backups text
    // follows.
    const bool restore = args.action == BackupsAction::Restore;
    console.line(dialogText(restore ? 6400 : 6500) + "\n\n" +
                 (restore ? restoreBackupsText(count) : deleteBackupsText(count)) + "\n");
    // --yes skips the terminal prompt.
    if (!args.yes && !confirmOnTerminal(console, dialogText(restore ? 6402 : 6502) + "?"))
        return notConfirmed(console);
    ZelpEngine* engine = session.engine();
    std::vector<std::string> missing;
    // Only the restore call fills missing; for a delete it stays empty.
    const int done = restore ? itunesZelpOperationsRestoreBackups(engine, &missing)
                             : itunesZelpOperationsDeleteBackups(engine);
    // Every backup that was not restored is named, as the window names them.
    if (!missing.empty())
        console.line(missingBackupsText(missing));
    // A failed call and a partial restore both exit with kExitNotAll. On failure the missing names
    // are still printed first.
    if (done != OKAY) {
        console.line(backupsFailedText(restore));
        return kExitNotAll;
    }
    if (!missing.empty())
        return kExitNotAll;
    // Success is reported only when the call succeeded and nothing was missing.
    console.line(restore ? "The original songs are back in the library."
                         : "The backups are deleted.");
    return kExitOk;
}

}  // namespace

int cmdBackups(const std::vector<std::string>& args) {
    const std::optional<BackupsArgs> parsed = parseArgs(args);
    if (!parsed) {
        printCommandUsage("backups", stderr);
        return kExitUsage;
    }
    // Stop signals are installed before the session starts.
    installStopSignals();
    Console console(stdout, false);
    EngineSession session(console);
    // start returns a value only on failure, and that value is the exit code.
    if (const std::optional<int> status = session.start())
        return *status;
    int count = 0;
    if (itunesZelpOperationsCountBackups(session.engine(), count) != OKAY) {
        console.line("izel backups: the operations store could not be read");
        return kExitNotAll;
    }
    // When there are no backups, restore and delete also just print the count line and show no
    // dialog.
    if (parsed->action == BackupsAction::Count || count == 0) {
        console.line(countLine(count));
        return kExitOk;
    }
    return restoreOrDelete(console, session, *parsed, count);
}
