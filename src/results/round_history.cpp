// The round history file: one section per hand holding the result window as it was
// shown (names, avatar indexes, the eight lists and the column colours). The INI
// access writes values with line breaks made blanks and replaces the file atomically.
// A save reads the file once and writes it once (classIniFile::WriteIniKeys): a file
// that cannot be read, a folder say, is not written. A load reads its section once
// (GetIniSection) and stops at the first missing or damaged count. Keys match as the
// INI reader matches them (ASCII letters in either case).
#include "results/results.h"

#include "client/client.h"
#include "shell/ini_file.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>

namespace results {

namespace history_key {

namespace {

// The keys number their seat, list and line as "( n )". A history load or save
// makes dozens of keys, so each is made in one allocation.
QString& appendNumbered(QString& key, int n) {
    char digits[12];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    return key.append(u"( ").append(QLatin1String(digits, end)).append(u" )");
}

// What "( n )" takes at most: "( ", eleven characters of sign and digits, " )".
constexpr qsizetype kNumberedSize = 15;

QString keyOf(QStringView name, int n, QStringView after = {}) {
    QString key;
    // A line's key numbers twice (line() appends its second number to count()'s key).
    key.reserve(name.size() + 2 * kNumberedSize + after.size());
    appendNumbered(key.append(name), n).append(after);
    return key;
}

} // namespace

QString section(rt::Integer hand) { return QStringLiteral("juNum:") + QString::number(hand); }
QString name(int seat) { return keyOf(u"name", seat); }
QString picture(int seat) { return keyOf(u"PicIndex", seat); }
QString count(int list) { return keyOf(u"count", list); }
QString line(int list, int line) {
    QString key = count(list);
    appendNumbered(key, line);
    return key;
}
QString colour(int list) { return keyOf(u"count", list, u" ForeColor"); }

} // namespace history_key

namespace {

// The most lines a list box holds.
constexpr int kMaxListLines = 32767;

// A key's name as the reader matches it: ASCII letters in either case, every other
// character as it is. Compared and hashed in place, without a lowered copy.
struct KeyName {
    QString text;

    static char16_t folded(QChar c) {
        const char16_t u = c.unicode();
        return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
    }
    bool operator==(const KeyName& other) const {
        return std::equal(text.begin(), text.end(), other.text.begin(), other.text.end(),
                          [](QChar a, QChar b) { return folded(a) == folded(b); });
    }
    friend size_t qHash(const KeyName& key, size_t seed) {
        for (const QChar c : key.text) seed = seed * 31 + folded(c);
        return seed;
    }
};

// The keys of one hand's section; a key missing or repeated reads as the reader
// reads it (empty, or the first one).
class HandSection {
public:
    explicit HandSection(const QList<std::pair<QString, QString>>& keys) {
        m_first.reserve(keys.size());
        for (const auto& [name, value] : keys)
            if (KeyName key{name}; !m_first.contains(key)) m_first.insert(key, value);
    }
    QString value(const QString& key) const { return m_first.value(KeyName{key}); }

private:
    QHash<KeyName, QString> m_first;
};

// The round history in the player's folder.
const QString kHistoryFile = QStringLiteral("\\info.qx");

// A stored count: its whole-number part; nullopt when it is not a line count.
std::optional<int> lineCount(const QString& text) {
    if (!rt::IsNumeric(text)) return std::nullopt;
    const double value = rt::CDblText(text);
    if (!(value >= 0 && value < kMaxListLines + 1)) return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

QString Results::RoundHistoryFile() const {
    const platform::ProgramFolder* folder = m_client.services().programFolder;
    return folder ? folder->playerPath(kHistoryFile) : QString();
}

void Results::SaveRoundRecord(rt::Integer juNum) {
    shell::classIniFile ini;
    if (!m_client.shell.OpenPlayerIni(ini, kHistoryFile)) return;
    // The keys are made once the file has loaded: one that cannot be read is left alone.
    ini.WriteIniKeys(history_key::section(juNum), [this] {
        const ScoreForm& score = Score.get();
        const auto& names = m_client.dispatch.RoundNames;
        QList<std::pair<QString, QString>> keys;
        for (int i = 0; i < 4; ++i) {
            keys.append({history_key::name(i), names[i].Name});
            keys.append({history_key::picture(i), names[i].PicIndex});
        }
        for (int k = 0; k < 8; ++k) {
            const ui::ListBox& list = score.State[k];
            keys.append({history_key::count(k), QString::number(list.ListCount())});
            for (int j = 0; j < list.ListCount(); ++j) keys.append({history_key::line(k, j), list.List(j)});
        }
        for (int i = 0; i < 4; ++i) keys.append({history_key::colour(i), QString::number(score.State[i].ForeColor())});
        return keys;
    });
}

void Results::LoadRoundRecord(rt::Integer n) {
    if (n == 0) return;
    ScoreForm& score = Score.get();
    shell::classIniFile ini;
    m_client.shell.OpenPlayerIni(ini, kHistoryFile);
    const HandSection hand(ini.GetIniSection(history_key::section(n)));
    shell::Shell& shell = m_client.shell;

    for (int i = 0; i < 4; ++i) {
        score.ID[i].setCaption(hand.value(history_key::name(i)));
        const QString picture = hand.value(history_key::picture(i));
        if (picture.isEmpty() || !rt::IsNumeric(picture)) continue;
        const double k = rt::CDblText(picture);
        if (k < 0 || k > 19) continue;
        try {
            shell.LoadGifResource(rt::CIntText(shell.g_sPicAvatar[rt::CInt(k)]), QStringLiteral("GIF"), score.Tou[i]);
        } catch (const rt::RuntimeError&) {
            // An avatar table entry that is not an id leaves the picture as it was.
        }
    }
    for (int i = 0; i < 4; ++i) {
        score.State[i].setForeColor(0);
        score.ID[i].setForeColor(255);
    }

    for (int k = 0; k < 8; ++k) {
        const std::optional<int> count = lineCount(hand.value(history_key::count(k)));
        // A missing or damaged count ends the load: the rest stays as it was.
        if (!count) return;
        ui::ListBox& list = score.State[k];
        while (list.ListCount() < *count) list.AddItem(QStringLiteral(" "));
        while (list.ListCount() > *count) list.RemoveItem(list.ListCount() - 1);
        for (int j = 0; j < *count; ++j) {
            const QString line = hand.value(history_key::line(k, j));
            list.setList(j, line.isEmpty() ? QStringLiteral(" ") : line);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const QString colour = hand.value(history_key::colour(i));
        if (!rt::IsNumeric(colour)) continue;
        try {
            score.State[i].setForeColor(rt::CLngText(colour));
        } catch (const rt::RuntimeError&) {
            // A colour beyond a Long keeps the black of the load.
        }
    }
}

} // namespace results
