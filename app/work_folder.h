// Where the working files go: the program folder when it is writable (as when the program runs from its
// build folder), else the user's cache folder, since an installed program's folder is read-only.
#pragma once

#include <QString>

namespace vitrello {

// appFolder (ending in '/') when a file can be created in it; else cacheFolder, created if need be,
// with a trailing '/'.
QString ChooseWorkFolder(const QString& appFolder, const QString& cacheFolder);

}  // namespace vitrello
