// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

namespace vitrello {

namespace {

// In an installed program's folder, put there by the install step.
const QString kInstalledMarker = "installed";
// Beside the working files: the lock that the window using them holds.
const QString kLockName = "TEMP.LCK";
// In the cache folder: the folders of windows started while another held the working files.
const QString kWindowsFolder = "windows/";
// In the windows folder: held while a folder is made or cleared, so that no window clears a folder
// that another is making.
const QString kClaimsLockName = "claims.lock";

// An exclusive lock (flock) on a lock file, held from construction to destruction. Two locks on one
// file conflict even within one process, and the system drops a lock when its process ends.
class FileLock {
 public:
  enum class Wait { kNo, kYes };
  enum class Create { kNo, kYes };

  // The lock on path, or none when the file cannot be opened (or, with Create::kNo, does not exist) or,
  // with Wait::kNo, another holds it.
  static std::unique_ptr<FileLock> Take(const QString& path, Wait wait, Create create) {
    int flags = O_RDWR | O_CLOEXEC | (create == Create::kYes ? O_CREAT : 0);
    int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0) return nullptr;
    auto lock = std::unique_ptr<FileLock>(new FileLock(fd));
    int operation = LOCK_EX | (wait == Wait::kNo ? LOCK_NB : 0);
    int result;
    do {
      result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return nullptr;
    return lock;
  }

  ~FileLock() { ::close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

// One window's claim on its working folder, a child of the window so that it ends with it.
class WorkFolderClaim : public QObject {
 public:
  WorkFolderClaim(std::unique_ptr<FileLock> lock, const QString& ownFolder, QObject* owner)
      : QObject(owner), lock_(std::move(lock)), ownFolder_(ownFolder) {}
  // A folder of the window's own goes before its lock is let go, so that no other window finds it
  // unheld and half removed.
  ~WorkFolderClaim() override {
    if (!ownFolder_.isEmpty()) QDir(ownFolder_).removeRecursively();
  }

 private:
  std::unique_ptr<FileLock> lock_;
  QString ownFolder_;
};

bool CanCreateFileIn(const QString& folder) {
  QTemporaryFile probe(folder + ".vitrello-probe-XXXXXX");
  return probe.open();
}

QString WithSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

// Removes every folder in windowsFolder whose window has ended: its lock is missing or nobody holds it.
// The caller holds the claims lock.
void ClearEndedWindowsFolders(const QString& windowsFolder) {
  const QStringList names = QDir(windowsFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    QString folder = windowsFolder + name + '/';
    bool hasLock = QFileInfo::exists(folder + kLockName);
    std::unique_ptr<FileLock> lock =
        hasLock ? FileLock::Take(folder + kLockName, FileLock::Wait::kNo, FileLock::Create::kNo) : nullptr;
    if (!hasLock || lock) QDir(folder).removeRecursively();
  }
}

// A working folder and the lock that claims it (none when the folder is shared unclaimed).
struct Claim {
  QString folder;
  std::unique_ptr<FileLock> lock;
};

// A new folder in windowsFolder with its lock taken; an empty claim when it cannot be made. The caller
// holds the claims lock.
Claim MakeOwnFolder(const QString& windowsFolder) {
  QByteArray path = QFile::encodeName(windowsFolder + "XXXXXX");
  if (::mkdtemp(path.data()) == nullptr) return {};
  QString folder = QFile::decodeName(path) + '/';
  auto lock = FileLock::Take(folder + kLockName, FileLock::Wait::kNo, FileLock::Create::kYes);
  if (!lock) {
    QDir(folder).removeRecursively();
    return {};
  }
  return {folder, std::move(lock)};
}

// The program's working folder, which the first window holds.
QString ProgramWorkFolder(const QString& appFolder, const QString& cache) {
  bool installed = QFileInfo::exists(appFolder + kInstalledMarker);
  return !installed && CanCreateFileIn(appFolder) ? appFolder : cache;
}

}  // namespace

QString ClaimWorkFolder(const QString& appFolder, const QString& cacheFolder, QObject* owner) {
  QString cache = WithSlash(cacheFolder);
  QString shared = ProgramWorkFolder(appFolder, cache);
  if (shared == cache) QDir().mkpath(cache);
  auto sharedLock = FileLock::Take(shared + kLockName, FileLock::Wait::kNo, FileLock::Create::kYes);
  QString windowsFolder = cache + kWindowsFolder;
  if (!sharedLock) QDir().mkpath(windowsFolder);

  // The windows folder exists once a second window has been started; until then nothing needs clearing.
  Claim own;
  auto claims = FileLock::Take(windowsFolder + kClaimsLockName, FileLock::Wait::kYes, FileLock::Create::kYes);
  if (claims) {
    ClearEndedWindowsFolders(windowsFolder);
    if (!sharedLock) own = MakeOwnFolder(windowsFolder);
    claims.reset();
  }
  if (own.lock) {
    new WorkFolderClaim(std::move(own.lock), own.folder, owner);
    return own.folder;
  }
  new WorkFolderClaim(std::move(sharedLock), QString(), owner);
  return shared;
}

int WindowsWithOwnFolders(const QString& workFolder, const QString& cacheFolder) {
  const QString windowsFolder = WithSlash(cacheFolder) + kWindowsFolder;
  if (!workFolder.startsWith(windowsFolder)) return 0;
  return static_cast<int>(QDir(windowsFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size());
}

}  // namespace vitrello
