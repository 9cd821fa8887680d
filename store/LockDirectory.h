#pragma once

#include <QString>

namespace fb {

// The folder for the embedded engine's lock files. The engine creates and maps its lock
// files there, so the folder must belong to the user and be closed to everybody else: a
// folder someone else owns makes every attach fail, and one that others can write lets them
// plant links that the engine would follow.
//
// Chosen in this order: <runtimeDir>/firebird when runtimeDir (the user's private runtime
// folder) is usable; otherwise <tempDir>/firebird-<uid>, then firebird-<uid>-1, -2, ... in
// tempDir, the first that is private to the user or can be created so. A missing folder is
// created with mode 0700. Empty when no folder could be found or made.
QString chooseLockDirectory(const QString& runtimeDir, const QString& tempDir);

// True when path is a folder (not a link to one) owned by the effective user that neither
// its group nor others can write.
bool isPrivateFolder(const QString& path);

// Points FIREBIRD_LOCK at a private folder before the engine starts: a preset value is kept
// when it names a private folder, otherwise the folder comes from chooseLockDirectory with
// $XDG_RUNTIME_DIR and the temporary folder.
void prepareLockDirectory();

} // namespace fb
