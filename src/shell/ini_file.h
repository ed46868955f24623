// INI files by section and key, with the rules of the kernel's private-profile
// functions the client was written for: section and key names match without regard
// to case, the first match wins, blanks around names and values do not count, a
// value in matching quotes loses them, lines that are not key=value (comments,
// blank lines, anything else) stay exactly as they are, and a file or section is
// created when a key is written to it. Bytes pass through untouched: names and
// values are GBK in the file and QString in the client. A line is a view into the
// bytes as read (or into the text an edit made), and names are matched through a
// hash that folds ASCII letters, so reading makes no copy per line or name. The
// file is read and replaced with the system's calls directly (ini_file.cpp: a new
// file renamed over the old one): the table rewrites the round history at every
// hand, and through Qt's file classes the calls alone were most of the cost.
#pragma once

#include "platform/folder_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace shell {

// The bytes of one INI file, parsed into lines and edited in place; untouched lines
// are written back byte for byte.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(const QByteArray& bytes);

    QByteArray bytes() const;

    // The value of key in the first section of that name; nullopt when either is missing.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    // Replaces the first such key, or adds it behind the last line of the section, or
    // adds the section at the end of the file.
    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // setValue for each key in order, finding the section and its keys once.
    void setValues(QByteArrayView section, const QList<std::pair<QByteArray, QByteArray>>& values);
    // Removes the first such key; false when there was none.
    bool removeKey(QByteArrayView section, QByteArrayView key);
    // Removes the first section of that name with every line up to the next section.
    bool removeSection(QByteArrayView section);
    // Every key of the first section of that name, in file order, values as value()
    // gives them; empty when there is no such section. The views are into the
    // document's text and live as long as it does.
    QList<std::pair<QByteArrayView, QByteArrayView>> keys(QByteArrayView section) const;

private:
    // A line's text is a view into the file's bytes as read, or into a text that an
    // edit made (kept in m_made); reading a file of many lines makes no copy of each.
    // Both stores are implicitly shared and never written, so the views stay valid in
    // copies of the document.
    enum class Ending : quint8 { None, Lf, CrLf };
    struct Line {
        QByteArrayView text;
        Ending ending = Ending::None; // None only on a last line without a line break
    };
    struct Range {
        qsizetype header; // the section's own line
        qsizetype end;    // one past its last line
    };
    std::optional<Range> findSection(QByteArrayView section) const;
    std::optional<qsizetype> findKey(const Range& range, QByteArrayView key) const;
    // A line holding text that an edit made.
    Line madeLine(QByteArray text);
    void insertLine(qsizetype at, QByteArray text);

    QByteArray m_source;
    QList<QByteArray> m_made;
    QList<Line> m_lines;
    Ending m_newline = Ending::CrLf;
};

// The client's INI file access: remembers a path and reads, writes and deletes keys
// and sections of that file. No file stays open between calls; no operation reports
// a failure (a missing file reads as empty values, a failed write is silent). A write
// replaces the file atomically. The file is opened as its keeper's files are
// (platform/folder_file.h), a player's by default: what is not to be read reads as a
// missing file and is never written over, nor is anything written through a link;
// onSkipped hears of each such file.
class classIniFile {
public:
    const QString& INIFileName() const { return m_INIFileName; }
    void INIFileName(const QString& New_IniPath, platform::FileKeeper keeper = platform::FileKeeper::Player) {
        m_INIFileName = New_IniPath;
        m_keeper = keeper;
    }
    // Called with why, each time an operation leaves the file alone because of what lies there.
    std::function<void(platform::FileSkip)> onSkipped;

    void DelIniKey(const QString& SectionName, const QString& KeyWord);
    void DelIniSec(const QString& SectionName);
    // The value with blanks around it and NUL characters removed, at most 1023 bytes;
    // empty when the file, the section or the key does not exist.
    QString GetIniKey(const QString& strSection, const QString& strKey) const;
    void WriteIniKey(const QString& strSection, const QString& strKey, const QString& strValue);
    // Writes several keys of one section, in order, with one read and one save of the file.
    void WriteIniKeys(const QString& strSection, const QList<std::pair<QString, QString>>& keys);
    // The same, the keys made only once the file has loaded: a file that cannot be read
    // is not written, so its keys are not made either.
    void WriteIniKeys(const QString& strSection, const std::function<QList<std::pair<QString, QString>>()>& makeKeys);
    // Every key of one section with its value as GetIniKey gives it, read with one read of
    // the file; names in file order, as the file spells them.
    QList<std::pair<QString, QString>> GetIniSection(const QString& strSection) const;

private:
    // The file's document as its keeper's rule reads it (nullopt: not to be written
    // either), and the document written back; each tells onSkipped what it left alone.
    std::optional<IniDocument> read() const;
    void write(const IniDocument& document) const;

    QString m_INIFileName;
    platform::FileKeeper m_keeper = platform::FileKeeper::Player;
};

} // namespace shell
