// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window keeps its working files (TEMP.BMP, TEMP.GIF). The first running window holds the
// program's working folder: the program folder when it is writable (as when the program runs from its
// build folder), else the user's cache folder. An installed program, whose folder holds the file
// "installed" that the install step puts there and a build folder never has, always uses the cache
// folder, so that its install prefix stays as the package left it even when root runs it. A window
// started while another holds the working folder gets a folder of its own in the cache folder, so that
// no window rewrites another's working bitmap.
#pragma once

#include <QObject>
#include <QString>

namespace vitrello {

// Claims a working folder for one window and returns it, ending in '/'; appFolder ends in '/'. The claim
// is a lock file (TEMP.LCK) held as long as `owner` lives and dropped by the system should the process
// end without a word; a folder of the window's own is removed when `owner` is destroyed, and folders
// left by windows that ended without removing theirs are cleared on the way. When neither the working
// folder nor a folder of its own can be claimed, the working folder is returned unclaimed.
QString ClaimWorkFolder(const QString& appFolder, const QString& cacheFolder, QObject* owner);

// For a window whose working folder is a folder of its own: how many windows hold such folders, itself
// included; 0 for the window that holds the program's working folder.
int WindowsWithOwnFolders(const QString& workFolder, const QString& cacheFolder);

}  // namespace vitrello
