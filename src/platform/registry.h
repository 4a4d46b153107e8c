#pragma once

#include <string>

// Settings hives kept as text files, one per root, in the spirit of a
// registry export:
//
//   [SOFTWARE\iZEL\1\300\settings\removeOriginal]
//   @="1"
//
// Every key holds one text value (its default value). Writers lock the hive
// (flock on "<hive>.lock"), read it afresh, change one key and rename a
// completed copy over it, so readers in any thread or process see either the
// old or the new file, never a torn one. Lines that cannot be understood are
// kept as they stand when the hive is rewritten: a damaged hive never loses
// what it held, and the damaged keys read as not set.

enum RegistryRoot {
    HKEY_CLASSES_ROOT = 1,
    HKEY_LOCAL_MACHINE = 2,
    HKEY_USERS = 3,
    HKEY_CURRENT_USER = 4,
};

// The hive file of a root: the current user's is
// $XDG_CONFIG_HOME/iZEL/user.reg, the machine's $IZEL_MACHINE_DIR/system.reg
// (the build tree's or installation's etc/iZEL when the variable is unset).
// Other roots have no hive.
int registryHivePath(int root, std::string& path);

// Reads the value of a key. A key that is not there (or whose lines are
// damaged) sets exists to 0 and is no error; NOT_OKAY means the hive could
// not be read at all (or the root has no hive).
int registryReadKey(int root, const std::string& keyPath, int& exists, std::string& value);

// Creates the key when needed and sets its value. On failure, `why` (when
// given) says what went wrong.
int registryWriteKey(int root, const std::string& keyPath, const std::string& value,
                     std::string* why = nullptr);
