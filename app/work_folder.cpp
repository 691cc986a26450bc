#include "app/work_folder.h"

#include <QDir>
#include <QTemporaryFile>

namespace vitrello {

namespace {

bool CanCreateFileIn(const QString& folder) {
  QTemporaryFile probe(folder + ".vitrello-probe-XXXXXX");
  return probe.open();
}

QString WithSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

}  // namespace

QString ChooseWorkFolder(const QString& appFolder, const QString& cacheFolder) {
  if (CanCreateFileIn(appFolder)) return appFolder;
  QDir().mkpath(cacheFolder);
  return WithSlash(cacheFolder);
}

}  // namespace vitrello
