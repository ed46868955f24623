#include "platform/qt_single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

QString defaultLockPath() {
    // Qt makes the runtime folder on demand with mode 0700 when XDG_RUNTIME_DIR is unset.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("orvane.lock"));
}

} // namespace

QtSingleInstance::QtSingleInstance() : QtSingleInstance(defaultLockPath()) {}

QtSingleInstance::QtSingleInstance(const QString& lockPath) : m_path(lockPath) {}

QtSingleInstance::~QtSingleInstance() { release(); }

bool QtSingleInstance::claim() {
    if (m_lock && m_lock->isLocked()) return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    auto lock = std::make_unique<QLockFile>(m_path);
    // Never stale by age: only a holder that no longer runs gives the lock up.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    m_lock = std::move(lock);
    return true;
}

void QtSingleInstance::release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

} // namespace platform
