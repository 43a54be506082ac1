#pragma once
//! Writing the per-user store file (Quillfen/Wayfind.conf) safely.
//!
//! A save never writes into the file in place: the new store is written to
//! a file of its own beside the file it replaces and then renamed over it,
//! so a kill leaves the old or the new file, never a torn one. When the
//! store's name is a symbolic link, the save goes through it only to a
//! regular file it points to (and is renamed over that file, beside it); a
//! link to anything else (a device, a FIFO, a folder, nothing) is refused,
//! as is a store name that is not a regular file itself.

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QSettings;

namespace wayfind::shell {

//! The path of the store file (the one the per-user store of the program
//! reads), found without opening it.
QString StoreFilePath();

//! Whether the store may be opened for reading: it is missing or a regular
//! file (through links). Anything else (a FIFO would wait for a writer) is
//! not read, and the settings keep their initial values.
bool StoreIsReadable();

//! Writes the store: `fill` sets the values on a store that starts empty
//! (`keepOthers` false) or with the values the file holds now (true; a
//! damaged file counts as empty). Returns the reason when nothing was
//! written.
std::optional<std::string> WriteStoreFile(const std::function<void(QSettings&)>& fill, bool keepOthers);

//! Removes the lock files of the store (and the files left while a lock was
//! being removed) whose process is gone, and the half-written stores of a
//! save that was killed. Run at start, before the store is read.
void RemoveStaleStoreLocks();

}  // namespace wayfind::shell
