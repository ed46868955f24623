#include "shell/ini_file.h"

#include "runtime/gbk.h"

#include <QFile>
#include <QSaveFile>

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

// A name as it matches: ASCII letters in lower case, two-byte characters as they are.
QByteArray foldedName(QByteArrayView name) {
    QByteArray out(name.size(), '\0');
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isLead(name[i]) && i + 1 < name.size()) {
            out[i] = name[i];
            ++i;
            out[i] = name[i];
        } else {
            out[i] = asciiLower(name[i]);
        }
    }
    return out;
}

// A value without its matching quotes.
QByteArray unquoted(QByteArrayView v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toByteArray();
}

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
    return unquoted(parseLine(m_lines[*line].text).value);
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
    QHash<QByteArray, qsizetype> existing;
    qsizetype last = range->header;
    for (qsizetype i = range->end - 1; i > range->header; --i) {
        if (last == range->header && !trimmed(m_lines[i].text).isEmpty()) last = i;
        const ParsedLine p = parseLine(m_lines[i].text);
        if (p.kind == ParsedLine::Key) existing.insert(foldedName(p.name), i);
    }
    // Keys that are new go behind the last line with text, in the order given.
    QList<Line> added;
    QHash<QByteArray, qsizetype> addedAt;
    for (const auto& [key, value] : values) {
        const QByteArray line = key + '=' + value;
        const QByteArray name = foldedName(key);
        if (const auto it = existing.constFind(name); it != existing.constEnd())
            m_lines[*it].text = madeLine(line).text;
        else if (const auto at = addedAt.constFind(name); at != addedAt.constEnd())
            added[*at].text = madeLine(line).text;
        else {
            addedAt.insert(name, added.size());
            added.append(madeLine(line));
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

QList<std::pair<QByteArray, QByteArray>> IniDocument::keys(QByteArrayView section) const {
    QList<std::pair<QByteArray, QByteArray>> out;
    const auto range = findSection(section);
    if (!range) return out;
    for (qsizetype i = range->header + 1; i < range->end; ++i) {
        const ParsedLine p = parseLine(m_lines[i].text);
        if (p.kind != ParsedLine::Key) continue;
        out.append({p.name.toByteArray(), unquoted(p.value)});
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

// The file's document: empty when the file does not exist; nullopt when it exists but
// cannot be read (then nothing may be written over it).
std::optional<IniDocument> load(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    // Read whole in one call: unbuffered, the bytes are not copied through the file's buffer first.
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return IniDocument(file.readAll());
    // Asked only when the open failed, which is rare: a file that is not there reads as empty.
    if (!file.exists()) return IniDocument();
    return std::nullopt;
}

// Writes a new file and renames it over the old one. A write that stops short (a full
// disk, a size limit) leaves the old file as it was.
void save(const QString& path, const IniDocument& document) {
    QSaveFile file(path);
    // Written whole in one call, so the file's buffer would only add a copy.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray bytes = document.bytes();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

constexpr qsizetype kValueLimit = 1023; // the reading buffer of 1024 bytes less its terminator

// A stored value as the reader gives it back. Leading blanks go; trailing ones are
// already gone, except inside quotes, where the value's terminator protects them from
// the trimming of the reading buffer.
QString valueText(const QByteArray& value) {
    QByteArray bytes = value.left(kValueLimit);
    while (bytes.startsWith(' ')) bytes.remove(0, 1);
    bytes.replace('\0', QByteArrayView());
    return gbk::decode(bytes);
}

} // namespace

QString classIniFile::GetIniKey(const QString& strSection, const QString& strKey) const {
    const auto document = load(m_INIFileName);
    if (!document) return {};
    const auto value = document->value(fileText(strSection), fileText(strKey));
    if (!value) return {};
    return valueText(*value);
}

QList<std::pair<QString, QString>> classIniFile::GetIniSection(const QString& strSection) const {
    QList<std::pair<QString, QString>> out;
    const auto document = load(m_INIFileName);
    if (!document) return out;
    for (const auto& [name, value] : document->keys(fileText(strSection)))
        out.append({gbk::decode(name), valueText(value)});
    return out;
}

void classIniFile::WriteIniKeys(const QString& strSection, const QList<std::pair<QString, QString>>& keys) {
    auto document = load(m_INIFileName);
    if (!document) return;
    QList<std::pair<QByteArray, QByteArray>> values;
    values.reserve(keys.size());
    for (const auto& [key, value] : keys) values.append({fileText(key), fileText(value)});
    document->setValues(fileText(strSection), values);
    save(m_INIFileName, *document);
}

void classIniFile::WriteIniKey(const QString& strSection, const QString& strKey, const QString& strValue) {
    auto document = load(m_INIFileName);
    if (!document) return;
    document->setValue(fileText(strSection), fileText(strKey), fileText(strValue));
    save(m_INIFileName, *document);
}

void classIniFile::DelIniKey(const QString& SectionName, const QString& KeyWord) {
    auto document = load(m_INIFileName);
    if (document && document->removeKey(fileText(SectionName), fileText(KeyWord))) save(m_INIFileName, *document);
}

void classIniFile::DelIniSec(const QString& SectionName) {
    auto document = load(m_INIFileName);
    if (document && document->removeSection(fileText(SectionName))) save(m_INIFileName, *document);
}

} // namespace shell
