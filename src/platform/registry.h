#pragma once

#include <functional>
#include <string>

// Settings hives kept as text files, one per root, in the spirit of a
// registry export:
//
//   [SOFTWARE\iZEL\1\300\settings\removeOriginal]
//   @="1"
//
// Every key holds one text value (its default value). Writers lock the hive
// (flock on "<hive>.lock"), read it afresh, change what they change and
// rename a completed copy over it, so readers in any thread or process see
// either the old or the new file, never a torn one. A hive that is a symbolic
// link is written through to the link's target (the link stays); temporary
// copies left by a writer that died are removed by the next write.
//
// Hand-edited hives: a UTF-8 byte-order mark and Windows line ends (CRLF)
// read as the same text. Lines that cannot be understood are kept when the
// hive is rewritten, and the damaged keys read as not set. Once a key is
// written, the written value is the one that counts: the key's other lines
// (damaged values, duplicate blocks) are kept as comments ("; superseded: ").
//
// Anything at the hive's name that is not a readable regular file (a FIFO, a
// folder, a file without read permission) is never waited on and never
// rewritten: reads see every key as not set and say why, writes fail.

enum RegistryRoot {
    HKEY_CLASSES_ROOT = 1,
    HKEY_LOCAL_MACHINE = 2,
    HKEY_USERS = 3,
    HKEY_CURRENT_USER = 4,
};

// The hive file of a root: the current user's is
// $XDG_CONFIG_HOME/iZEL/user.reg, the machine's $IZEL_MACHINE_DIR/system.reg
// (when the variable is unset: the installation's etc/iZEL beside the
// program's folder, or beside usr for a program in usr/bin, or else the build
// tree's).
// Other roots have no hive.
int registryHivePath(int root, std::string& path);

// Reads the value of a key. A key that is not there (or whose lines are
// damaged) sets exists to 0 and is no error. A hive that cannot be read is no
// error either (as a registry key that cannot be opened): every key reads as
// not set, and `why` (when given) receives the reason; it is left untouched
// when the hive was read. NOT_OKAY only for a root without a hive.
int registryReadKey(int root, const std::string& keyPath, int& exists, std::string& value,
                    std::string* why = nullptr);

// Whether the root's hive reads as it was written: `problem` is empty when
// it does (a missing hive is an empty one), else it names the file and what
// is wrong with it (it cannot be read, or its first line that is neither a
// comment, a [key] nor the key's value line). NOT_OKAY only for a root
// without a hive.
int registryCheckHive(int root, std::string& problem);

// Creates the key when needed and sets its value. On failure, `why` (when
// given) says what went wrong.
int registryWriteKey(int root, const std::string& keyPath, const std::string& value,
                     std::string* why = nullptr);

// The keys of one hive inside registryUpdate: reads see the hive as it was
// when the lock was taken, with this update's own writes.
class RegistryEdit {
  public:
    virtual void read(const std::string& keyPath, int& exists, std::string& value) = 0;
    // NOT_OKAY (with a reason) for a key path a hive cannot hold.
    virtual int write(const std::string& keyPath, const std::string& value, std::string* why) = 0;

  protected:
    ~RegistryEdit() = default;
};

// One read-modify-write of a hive under its lock: `edit` reads and writes
// keys and answers OKAY to keep its writes (saved in one atomic replace) or
// NOT_OKAY to drop them (it gives its own reason). Fails, with `why`, when the
// hive cannot be locked, read or replaced.
int registryUpdate(int root, const std::function<int(RegistryEdit&)>& edit,
                   std::string* why = nullptr);
