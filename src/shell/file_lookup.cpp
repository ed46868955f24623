#include "shell/file_lookup.h"

#include "runtime/runtime.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace shell {

namespace {

// The name part as a whole-name pattern: * any run of letters, ? one letter, every other
// letter (blanks, semicolons and brackets included) stands for itself; case does not count.
QRegularExpression namePattern(const QString& pattern) {
    QString expression;
    for (const QChar c : pattern) {
        if (c == u'*')
            expression += QLatin1String(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

QString firstMatchingFile(const QString& fileSpec) {
    constexpr int kBadFileName = 52;
    if (fileSpec.isEmpty() || fileSpec.contains(QChar(0))) rt::raise(kBadFileName);
    const QFileInfo spec(fileSpec);
    const QString pattern = spec.fileName();
    if (pattern.isEmpty()) return {};
    // Files without Hidden and System leaves out dot files, folders, sockets and broken
    // links. The names are matched here rather than by folder name filters, which would
    // split a name at blanks and semicolons and read brackets as letter sets.
    const QRegularExpression match = namePattern(pattern);
    const QDir folder(spec.path(), QString(), QDir::Name, QDir::Files);
    const QStringList names = folder.entryList();
    const bool wildcards = pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'));
    if (!wildcards && names.contains(pattern)) return pattern;
    for (const QString& name : names)
        if (match.match(name).hasMatch()) return name;
    return {};
}

} // namespace shell
