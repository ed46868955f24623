// The project's map stays whole and true: every source file under src/, tools/,
// bench/, fuzz/ and scripts/ is named in docs/architecture.md or in a docs page
// the map links, and every repository path those pages name exists.
//
// How a page names a file, in backticks:
// - a path from the repository's root (`src/table/seats.cpp`, `tests/table/`);
// - under a heading that names a folder in backticks (a room, "### `src/table`"),
//   a path relative to that folder (`seats.cpp`, `helpers/peer.cpp`);
// - elsewhere, a bare file name found once in the repository (`apply_claim.cpp`);
// - a pair or group with braces: `main_form.{h,cpp}`.
// Names of run-time files (`info.qx`, `libocumo.so`) and placeholders
// (`tests/<room>/`) are not repository paths and are left alone.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folders whose every source file the map names.
const QStringList kMappedFolders = {QStringLiteral("src"), QStringLiteral("tools"), QStringLiteral("bench"),
                                    QStringLiteral("fuzz"), QStringLiteral("scripts")};

// A bare name with one of these endings is taken for a repository file.
const QStringList kSourceEndings = {QStringLiteral(".cpp"), QStringLiteral(".h"),   QStringLiteral(".c"),
                                    QStringLiteral(".py"),  QStringLiteral(".sh"),  QStringLiteral(".cmake"),
                                    QStringLiteral(".md"),  QStringLiteral(".txt"), QStringLiteral(".qrc"),
                                    QStringLiteral(".json")};

bool looksLikeSourceFile(const QString& name) {
    return std::any_of(kSourceEndings.begin(), kSourceEndings.end(),
                       [&](const QString& ending) { return name.endsWith(ending); });
}

// Data beside the sources that the map names by its folder only.
bool isData(const QString& path) {
    return path.startsWith(QStringLiteral("fuzz/corpus/")) || path.endsWith(QStringLiteral(".png")) ||
           path.endsWith(QStringLiteral("README.md"));
}

bool isJunk(const QString& path) {
    return path.contains(QStringLiteral("__pycache__")) || path.endsWith(QStringLiteral(".pyc")) ||
           path.endsWith(QLatin1Char('~')) || QFileInfo(path).fileName().startsWith(QLatin1Char('.'));
}

struct Problem {
    QString where; // page:line
    QString what;
};

class Repository {
public:
    explicit Repository(QString root) : root_(std::move(root)) {
        QDir top(root_);
        for (const QString& entry : top.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // Build trees live beside the sources but are not part of them.
            if (!entry.startsWith(QStringLiteral("build")) && entry != QStringLiteral(".git")) topLevel_.insert(entry);
        }
        for (const QString& entry : topLevel_) {
            if (!QFileInfo(root_ + QLatin1Char('/') + entry).isDir()) continue;
            QDirIterator it(root_ + QLatin1Char('/') + entry, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = top.relativeFilePath(it.next());
                if (!isJunk(path)) byName_.insert(QFileInfo(path).fileName(), path);
            }
        }
    }

    bool exists(const QString& path) const { return !path.isEmpty() && QFileInfo::exists(root_ + '/' + path); }
    bool isDir(const QString& path) const { return QFileInfo(root_ + '/' + path).isDir(); }
    bool isTopLevel(const QString& first) const { return topLevel_.contains(first); }
    QStringList withName(const QString& name) const {
        QStringList paths = byName_.values(name);
        paths.sort();
        return paths;
    }

    QStringList sourceFiles() const {
        QStringList files;
        for (const QString& path : byName_) {
            const QString first = path.section(QLatin1Char('/'), 0, 0);
            if (kMappedFolders.contains(first) && !isData(path)) files << path;
        }
        files.sort();
        return files;
    }

    QString read(const QString& path) const {
        QFile file(root_ + '/' + path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString root_;
    QSet<QString> topLevel_;
    QMultiHash<QString, QString> byName_;
};

// `a.{h,cpp}` -> a.h, a.cpp; one brace group at most.
QStringList expandBraces(const QString& token) {
    static const QRegularExpression braces(QStringLiteral("^(.*)\\{([^{}]*)\\}(.*)$"));
    const auto m = braces.match(token);
    if (!m.hasMatch()) return {token};
    QStringList out;
    for (const QString& alternative : m.captured(2).split(QLatin1Char(',')))
        out << m.captured(1) + alternative.trimmed() + m.captured(3);
    return out;
}

QString withoutTrailingSlash(QString path) {
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// What one documentation page names and what it names wrongly.
struct Reading {
    QSet<QString> named;
    QStringList linkedPages; // docs pages, from the repository root
    std::vector<Problem> problems;
};

Reading readPage(const Repository& repo, const QString& page) {
    static const QRegularExpression code(QStringLiteral("`([^`\\n]+)`"));
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s#]+)(#[^)]*)?\\)"));
    static const QRegularExpression pathChars(QStringLiteral("^[A-Za-z0-9_.,/{}+-]+$"));
    Reading reading;
    const QString pageFolder = QFileInfo(page).path();
    QString room; // the folder the latest heading names, if any
    bool inFence = false;
    const QStringList lines = repo.read(page).split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const QString where = QStringLiteral("%1:%2").arg(page).arg(n + 1);
        if (line.startsWith(QStringLiteral("```"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence) continue;
        if (line.startsWith(QLatin1Char('#'))) {
            room.clear();
            const auto first = code.match(line);
            if (first.hasMatch() && repo.isDir(withoutTrailingSlash(first.captured(1))))
                room = withoutTrailingSlash(first.captured(1));
        }
        for (auto it = link.globalMatch(line); it.hasNext();) {
            const QString target = it.next().captured(1);
            if (target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"))) continue;
            const QString path = QDir::cleanPath(pageFolder + '/' + target);
            if (!repo.exists(path))
                reading.problems.push_back({where, QStringLiteral("links to %1, which does not exist").arg(target)});
            else if (path.startsWith(QStringLiteral("docs/")) && path.endsWith(QStringLiteral(".md")))
                reading.linkedPages << path;
        }
        for (auto it = code.globalMatch(line); it.hasNext();) {
            const QString token = it.next().captured(1).trimmed();
            // `.cpp` speaks of a kind of file, not of one.
            if (!pathChars.match(token).hasMatch() || (token.startsWith(QLatin1Char('.')) && !token.contains('/')))
                continue;
            for (const QString& name : expandBraces(token)) {
                const QString path = withoutTrailingSlash(name);
                if (path.isEmpty()) continue;
                const bool hasFolder = path.contains(QLatin1Char('/'));
                const bool fromRoot = hasFolder && repo.isTopLevel(path.section(QLatin1Char('/'), 0, 0));
                if (!room.isEmpty() && repo.exists(room + '/' + path)) {
                    reading.named.insert(room + '/' + path);
                } else if (fromRoot || (!hasFolder && repo.isTopLevel(path))) {
                    if (repo.exists(path))
                        reading.named.insert(path);
                    else
                        reading.problems.push_back({where, QStringLiteral("names %1, which does not exist").arg(name)});
                } else if (looksLikeSourceFile(path)) {
                    if (hasFolder || !room.isEmpty()) {
                        reading.problems.push_back({where, QStringLiteral("names %1, which is not in %2")
                                                               .arg(name, room.isEmpty() ? "the repository" : room)});
                        continue;
                    }
                    const QStringList found = repo.withName(path);
                    if (found.size() == 1)
                        reading.named.insert(found.first());
                    else if (found.isEmpty())
                        reading.problems.push_back({where, QStringLiteral("names %1, which does not exist").arg(name)});
                    else
                        reading.problems.push_back(
                            {where, QStringLiteral("names %1, which is ambiguous (%2): name its folder")
                                        .arg(name, found.join(QStringLiteral(", ")))});
                }
            }
        }
    }
    return reading;
}

// The map and every docs page it links (and those pages' links), each read once;
// linkedPages lists the pages read.
Reading readMap(const Repository& repo, const QString& map) {
    Reading result;
    QStringList pending = {map};
    while (!pending.isEmpty()) {
        const QString page = pending.takeFirst();
        if (result.linkedPages.contains(page)) continue;
        result.linkedPages << page;
        Reading reading = readPage(repo, page);
        result.named.unite(reading.named);
        result.problems.insert(result.problems.end(), reading.problems.begin(), reading.problems.end());
        pending << reading.linkedPages;
    }
    return result;
}

QString describe(const std::vector<Problem>& problems) {
    QString text;
    for (const Problem& p : problems) text += QStringLiteral("\n  %1: %2").arg(p.where, p.what);
    return text;
}

QStringList unnamed(const Repository& repo, const Reading& reading) {
    QStringList missing;
    for (const QString& file : repo.sourceFiles()) {
        if (!reading.named.contains(file)) missing << file;
    }
    return missing;
}

TEST(DocsMap, NamesEverySourceFile) {
    const Repository repo(QStringLiteral(ORVANE_SOURCE_DIR));
    const Reading reading = readMap(repo, QStringLiteral("docs/architecture.md"));
    const QStringList missing = unnamed(repo, reading);
    EXPECT_TRUE(missing.isEmpty()) << "not named in docs/architecture.md nor in a page it links:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}

TEST(DocsMap, EveryNamedPathExists) {
    const Repository repo(QStringLiteral(ORVANE_SOURCE_DIR));
    const Reading reading = readMap(repo, QStringLiteral("docs/architecture.md"));
    EXPECT_TRUE(reading.problems.empty()) << describe(reading.problems).toStdString();
}

// The check itself, on a small repository: what it takes for a name and what it
// reports, so a map that drifts is caught rather than read generously.
TEST(DocsMap, TheCheckCatchesAStaleOrMissingName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& path, const QByteArray& text) {
        QDir(dir.path()).mkpath(QFileInfo(path).path());
        QFile file(dir.path() + '/' + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    for (const char* path :
         {"src/table/seats.cpp", "src/table/table.h", "src/table/table.cpp", "src/app/main.cpp", "src/lobby/main.cpp",
          "src/chat/apply_chat.cpp", "scripts/run.sh", "fuzz/corpus/gbk/seed1", "tools/pictures/README.md"})
        write(QString::fromLatin1(path), "");
    write(QStringLiteral("docs/topic.md"), "`scripts/run.sh` and `src/lobby/main.cpp`, and `apply_chat.cpp`.\n");
    write(QStringLiteral("docs/architecture.md"), "# Map\n"
                                                  "`info.qx`, `tests/<room>/`, `build/asan/` are no paths.\n"
                                                  "### `src/table`: the table\n"
                                                  "`seats.cpp`, `table.{h,cpp}`, `gone.cpp`\n"
                                                  "## Elsewhere\n"
                                                  "`main.cpp` and `src/shell/old.cpp`; see [the topic](topic.md)\n"
                                                  "and [nothing](missing.md).\n");
    const Repository repo(dir.path());
    const Reading reading = readMap(repo, QStringLiteral("docs/architecture.md"));
    EXPECT_EQ(unnamed(repo, reading), QStringList{QStringLiteral("src/app/main.cpp")});
    QStringList problems;
    for (const Problem& p : reading.problems) problems << p.where + ": " + p.what;
    EXPECT_EQ(problems,
              (QStringList{QStringLiteral("docs/architecture.md:4: names gone.cpp, which is not in src/table"),
                           QStringLiteral("docs/architecture.md:6: names main.cpp, which is ambiguous "
                                          "(src/app/main.cpp, src/lobby/main.cpp): name its folder"),
                           QStringLiteral("docs/architecture.md:6: names src/shell/old.cpp, which does not exist"),
                           QStringLiteral("docs/architecture.md:7: links to missing.md, which does not exist")}))
        << problems.join('\n').toStdString();
}

} // namespace
