#include "shell/ini_file.h"

#include "platform/folder_file.h"
#include "runtime/gbk.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

QByteArrayView trimmed(QByteArrayView s) {
    while (!s.isEmpty() && isBlank(s.front())) s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back())) s.chop(1);
    return s;
}

// The first position of an ASCII character outside the two-byte characters; -1 when absent.
// (A trail byte of a two-byte character may look like "]" or "[".)
qsizetype findAscii(QByteArrayView s, char wanted) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == wanted) return i;
        if (isLead(s[i])) ++i;
    }
    return -1;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names match without regard to case; two-byte characters match byte for byte.
bool sameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (isLead(a[i])) {
            if (a[i] != b[i] || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
            ++i;
        } else if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

struct ParsedLine {
    enum Kind { Other, Section, Key } kind = Other;
    QByteArrayView name;
    QByteArrayView value;
};

ParsedLine parseLine(QByteArrayView text) {
    const QByteArrayView s = trimmed(text);
    if (s.startsWith('[')) {
        const QByteArrayView inside = s.sliced(1);
        const qsizetype close = findAscii(inside, ']');
        return {ParsedLine::Section, trimmed(close < 0 ? inside : inside.first(close)), {}};
    }
    if (s.startsWith(';')) return {};
    const qsizetype eq = findAscii(s, '=');
    if (eq < 0) return {};
    return {ParsedLine::Key, trimmed(s.first(eq)), trimmed(s.sliced(eq + 1))};
}

// A value without its matching quotes.
QByteArrayView unquoted(QByteArrayView v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v;
}

// Names as a hash key, matching as sameName() does: ASCII letters in either case
// are one, two-byte characters match byte for byte.
struct NameHash {
    std::size_t operator()(QByteArrayView name) const {
        std::size_t h = 14695981039346656037u;
        for (qsizetype i = 0; i < name.size(); ++i) {
            const bool pair = isLead(name[i]) && i + 1 < name.size();
            h = (h ^ static_cast<unsigned char>(pair ? name[i] : asciiLower(name[i]))) * 1099511628211u;
            if (pair) h = (h ^ static_cast<unsigned char>(name[++i])) * 1099511628211u;
        }
        return h;
    }
};
struct NameEqual {
    bool operator()(QByteArrayView a, QByteArrayView b) const { return sameName(a, b); }
};
// Line or list positions by name; the names are views into text that outlives the map.
using NamePositions = std::unordered_map<QByteArrayView, qsizetype, NameHash, NameEqual>;

} // namespace

IniDocument::IniDocument(const QByteArray& bytes) : m_source(bytes) {
    const QByteArrayView all(m_source);
    m_lines.reserve(all.count('\n') + 1);
    bool newlineSeen = false;
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype lf = all.indexOf('\n', start);
        if (lf < 0) {
            m_lines.append({all.sliced(start), Ending::None});
            break;
        }
        const bool crlf = lf > start && all[lf - 1] == '\r';
        const Ending ending = crlf ? Ending::CrLf : Ending::Lf;
        m_lines.append({all.sliced(start, lf - start - (crlf ? 1 : 0)), ending});
        if (!newlineSeen) {
            m_newline = ending;
            newlineSeen = true;
        }
        start = lf + 1;
    }
}

QByteArray IniDocument::bytes() const {
    qsizetype size = 0;
    for (const Line& line : m_lines) size += line.text.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const Line& line : m_lines) {
        out += line.text;
        if (line.ending == Ending::CrLf) out += '\r';
        if (line.ending != Ending::None) out += '\n';
    }
    return out;
}

IniDocument::Line IniDocument::madeLine(QByteArray text) {
    m_made.append(std::move(text));
    return {m_made.constLast(), m_newline};
}

std::optional<IniDocument::Range> IniDocument::findSection(QByteArrayView section) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ParsedLine p = parseLine(m_lines[i].text);
        if (p.kind != ParsedLine::Section || !sameName(p.name, section)) continue;
        qsizetype end = i + 1;
        while (end < m_lines.size() && parseLine(m_lines[end].text).kind != ParsedLine::Section) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<qsizetype> IniDocument::findKey(const Range& range, QByteArrayView key) const {
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const ParsedLine p = parseLine(m_lines[i].text);
        if (p.kind == ParsedLine::Key && sameName(p.name, key)) return i;
    }
    return std::nullopt;
}

void IniDocument::insertLine(qsizetype at, QByteArray text) {
    if (at > 0 && m_lines[at - 1].ending == Ending::None) m_lines[at - 1].ending = m_newline;
    m_lines.insert(at, madeLine(std::move(text)));
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const {
    const auto range = findSection(section);
    if (!range) return std::nullopt;
    const auto line = findKey(*range, key);
    if (!line) return std::nullopt;
    return unquoted(parseLine(m_lines[*line].text).value).toByteArray();
}

void IniDocument::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    const QByteArray line = key.toByteArray() + '=' + value.toByteArray();
    const auto range = findSection(section);
    if (!range) {
        insertLine(m_lines.size(), '[' + section.toByteArray() + ']');
        insertLine(m_lines.size(), line);
        return;
    }
    if (const auto existing = findKey(*range, key)) {
        m_lines[*existing].text = madeLine(line).text;
        return;
    }
    qsizetype last = range->header;
    for (qsizetype i = range->header + 1; i < range->end; ++i)
        if (!trimmed(m_lines[i].text).isEmpty()) last = i;
    insertLine(last + 1, line);
}

void IniDocument::setValues(QByteArrayView section, const QList<std::pair<QByteArray, QByteArray>>& values) {
    if (values.isEmpty()) return;
    auto range = findSection(section);
    if (!range) {
        insertLine(m_lines.size(), '[' + section.toByteArray() + ']');
        range = Range{m_lines.size() - 1, m_lines.size()};
    }
    // The section's keys by name (walking back, so the first of a name counts) and its
    // last line with text.
    NamePositions existing;
    existing.reserve(static_cast<std::size_t>(range->end - range->header));
    qsizetype last = range->header;
    for (qsizetype i = range->end - 1; i > range->header; --i) {
        if (last == range->header && !trimmed(m_lines[i].text).isEmpty()) last = i;
        const ParsedLine p = parseLine(m_lines[i].text);
        if (p.kind == ParsedLine::Key) existing.insert_or_assign(p.name, i);
    }
    // Keys that are new go behind the last line with text, in the order given.
    QList<Line> added;
    NamePositions addedAt;
    for (const auto& [key, value] : values) {
        QByteArray line;
        line.reserve(key.size() + 1 + value.size());
        line.append(key).append('=').append(value);
        if (const auto it = existing.find(key); it != existing.end())
            m_lines[it->second].text = madeLine(std::move(line)).text;
        else if (const auto at = addedAt.find(key); at != addedAt.end())
            added[at->second].text = madeLine(std::move(line)).text;
        else {
            addedAt.emplace(key, added.size());
            added.append(madeLine(std::move(line)));
        }
    }
    if (added.isEmpty()) return;
    if (m_lines[last].ending == Ending::None) m_lines[last].ending = m_newline;
    QList<Line> lines;
    lines.reserve(m_lines.size() + added.size());
    lines.append(m_lines.mid(0, last + 1));
    lines.append(added);
    lines.append(m_lines.mid(last + 1));
    m_lines = std::move(lines);
}

bool IniDocument::removeKey(QByteArrayView section, QByteArrayView key) {
    const auto range = findSection(section);
    if (!range) return false;
    const auto line = findKey(*range, key);
    if (!line) return false;
    m_lines.removeAt(*line);
    return true;
}

QList<std::pair<QByteArrayView, QByteArrayView>> IniDocument::keys(QByteArrayView section) const {
    QList<std::pair<QByteArrayView, QByteArrayView>> out;
    const auto range = findSection(section);
    if (!range) return out;
    out.reserve(range->end - range->header - 1);
    for (qsizetype i = range->header + 1; i < range->end; ++i) {
        const ParsedLine p = parseLine(m_lines[i].text);
        if (p.kind != ParsedLine::Key) continue;
        out.append({p.name, unquoted(p.value)});
    }
    return out;
}

bool IniDocument::removeSection(QByteArrayView section) {
    const auto range = findSection(section);
    if (!range) return false;
    m_lines.remove(range->header, range->end - range->header);
    return true;
}

namespace {

// A name or value as the file gets it: GBK, ending at a NUL as a C string does, and
// with line breaks made blanks so that no text can add lines (sections, keys) to the file.
QByteArray fileText(const QString& text) {
    QByteArray bytes = gbk::encode(text);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

// A file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and says whether the close reported no error (a late write error shows here).
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// The file's document: empty when nothing lies there; nullopt when something does
// that cannot be read, or is not to be read (`skipped` says why): then nothing may be
// written over it either. Read with the system's calls directly: a table writes the
// history file at every hand and reads it back, and the calls alone are the cost
// (open, status, the read and the empty read at its end, close).
std::optional<IniDocument> load(const QString& path, platform::FileKeeper keeper,
                                std::optional<platform::FileSkip>& skipped) {
    if (path.isEmpty()) return std::nullopt;
    const platform::OpenedFile file = platform::openForReading(path, keeper);
    if (file.isMissing()) return IniDocument();
    skipped = file.skipped();
    if (!file.isOpen()) return std::nullopt;
    // One byte more than the size: the empty read that finds the end then needs no
    // larger buffer, unless the file grew meanwhile.
    QByteArray bytes(static_cast<qsizetype>(file.size()) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(file.fd(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        filled += got;
    }
    bytes.truncate(filled);
    return IniDocument(bytes);
}

// Creates a file of its own beside `target`, named `target` and six random letters
// (tried again while taken), and gives its name in `name`; -1 when none can be made.
int createBeside(const QByteArray& target, QByteArray& name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = target + '.';
        for (int i = 0; i < 6; ++i) name += static_cast<char>('a' + QRandomGenerator::global()->bounded(26));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes a new file beside the old one, with the old one's permissions (or the usual
// ones for a new file), and renames it over the old one once it is on the disk. A write
// that stops short (a full disk, a size limit) leaves the old file as it was. A file
// that the user may not write is not replaced, nor is anything that its keeper's rule
// does not read (why is given back); a symbolic link is neither written through nor
// replaced.
std::optional<platform::FileSkip> save(const QString& path, platform::FileKeeper keeper, const IniDocument& document) {
    const QByteArray target = QFile::encodeName(path);
    struct stat info;
    const bool exists = ::lstat(target.constData(), &info) == 0;
    if (exists) {
        if (S_ISLNK(info.st_mode)) return platform::FileSkip::Link;
        if (const auto why = platform::unusableFile(path, keeper)) return why;
        if (::access(target.constData(), W_OK) != 0) return std::nullopt;
    }

    QByteArray temporary;
    Descriptor file(createBeside(target, temporary));
    if (!file.valid()) return std::nullopt;
    const bool written = (!exists || ::fchmod(file.get(), info.st_mode & 0777) == 0) &&
                         platform::writeAll(file.get(), document.bytes()) && ::fdatasync(file.get()) == 0 &&
                         file.close() && ::rename(temporary.constData(), target.constData()) == 0;
    if (!written) ::unlink(temporary.constData());
    return std::nullopt;
}

constexpr qsizetype kValueLimit = 1023; // the reading buffer of 1024 bytes less its terminator

// A stored value as the reader gives it back. Leading blanks go; trailing ones are
// already gone, except inside quotes, where the value's terminator protects them from
// the trimming of the reading buffer.
QString valueText(QByteArrayView value) {
    value = value.first(std::min(value.size(), kValueLimit));
    while (value.startsWith(' ')) value = value.sliced(1);
    if (!value.contains('\0')) return gbk::decode(value);
    QByteArray bytes = value.toByteArray();
    bytes.replace('\0', QByteArrayView());
    return gbk::decode(bytes);
}

} // namespace

std::optional<IniDocument> classIniFile::read() const {
    std::optional<platform::FileSkip> why;
    auto document = load(m_INIFileName, m_keeper, why);
    if (why && onSkipped) onSkipped(*why);
    return document;
}

void classIniFile::write(const IniDocument& document) const {
    const auto why = save(m_INIFileName, m_keeper, document);
    if (why && onSkipped) onSkipped(*why);
}

QString classIniFile::GetIniKey(const QString& strSection, const QString& strKey) const {
    const auto document = read();
    if (!document) return {};
    const auto value = document->value(fileText(strSection), fileText(strKey));
    if (!value) return {};
    return valueText(*value);
}

QList<std::pair<QString, QString>> classIniFile::GetIniSection(const QString& strSection) const {
    QList<std::pair<QString, QString>> out;
    const auto document = read();
    if (!document) return out;
    const auto keys = document->keys(fileText(strSection));
    out.reserve(keys.size());
    for (const auto& [name, value] : keys) out.append({gbk::decode(name), valueText(value)});
    return out;
}

void classIniFile::WriteIniKeys(const QString& strSection, const QList<std::pair<QString, QString>>& keys) {
    WriteIniKeys(strSection, [&keys] { return keys; });
}

void classIniFile::WriteIniKeys(const QString& strSection,
                                const std::function<QList<std::pair<QString, QString>>()>& makeKeys) {
    auto document = read();
    if (!document) return;
    const QList<std::pair<QString, QString>> keys = makeKeys();
    QList<std::pair<QByteArray, QByteArray>> values;
    values.reserve(keys.size());
    for (const auto& [key, value] : keys) values.append({fileText(key), fileText(value)});
    document->setValues(fileText(strSection), values);
    write(*document);
}

void classIniFile::WriteIniKey(const QString& strSection, const QString& strKey, const QString& strValue) {
    auto document = read();
    if (!document) return;
    document->setValue(fileText(strSection), fileText(strKey), fileText(strValue));
    write(*document);
}

void classIniFile::DelIniKey(const QString& SectionName, const QString& KeyWord) {
    auto document = read();
    if (document && document->removeKey(fileText(SectionName), fileText(KeyWord))) write(*document);
}

void classIniFile::DelIniSec(const QString& SectionName) {
    auto document = read();
    if (document && document->removeSection(fileText(SectionName))) write(*document);
}

} // namespace shell
