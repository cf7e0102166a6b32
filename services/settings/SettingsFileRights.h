#pragma once

#include <QString>

// The installation settings hold the database password and the command that opens the browser
// for whoever registers, so nobody but root and the file's owner may be able to change them.
// Throws SettingsError naming the file when the file, or a folder or link on the way to it, can
// be changed by anyone else: group or others may write it, or it belongs to a user who is
// neither root nor the user running the program. A world-writable folder with the sticky bit
// that belongs to root (such as /tmp) is accepted, as ssh and sudo accept it: there nobody can
// remove or rename another user's entry.
void checkSettingsFileRights(const QString& path);
