#include "shell/file_lookup.h"

#include "runtime/runtime.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

QString firstMatchingFile(const QString& fileSpec) {
    constexpr int kBadFileName = 52;
    if (fileSpec.isEmpty() || fileSpec.contains(QChar(0))) rt::raise(kBadFileName);
    const QFileInfo spec(fileSpec);
    const QString pattern = spec.fileName();
    if (pattern.isEmpty()) return {};
    // QDir name filters match without regard to case unless asked to; Files without
    // Hidden and System leaves out dot files, folders, sockets and broken links.
    const QDir folder(spec.path(), pattern, QDir::Name, QDir::Files);
    const QStringList names = folder.entryList();
    return names.isEmpty() ? QString() : names.first();
}

} // namespace shell
