// The round history file: one section per hand holding the result window as it was
// shown (names, avatar indexes, the eight lists and the column colours). The INI
// access writes values with line breaks made blanks and replaces the file atomically.
#include "results/results.h"

#include "client/client.h"
#include "shell/ini_file.h"

#include <QHash>

#include <optional>

namespace results {

namespace history_key {

QString section(rt::Integer hand) { return QStringLiteral("juNum:") + QString::number(hand); }
QString name(int seat) { return QStringLiteral("name( %1 )").arg(seat); }
QString picture(int seat) { return QStringLiteral("PicIndex( %1 )").arg(seat); }
QString count(int list) { return QStringLiteral("count( %1 )").arg(list); }
QString line(int list, int line) { return count(list) + QStringLiteral("( %1 )").arg(line); }
QString colour(int list) { return count(list) + QStringLiteral(" ForeColor"); }

} // namespace history_key

namespace {

// The most lines a list box holds.
constexpr int kMaxListLines = 32767;

// The keys of one hand's section; a key missing or repeated reads as the reader
// reads it (empty, or the first one).
class HandSection {
public:
    explicit HandSection(const QList<std::pair<QString, QString>>& keys) {
        for (const auto& [name, value] : keys) {
            const QString key = name.toLower();
            if (!m_first.contains(key)) m_first.insert(key, value);
        }
    }
    QString value(const QString& key) const { return m_first.value(key.toLower()); }

private:
    QHash<QString, QString> m_first;
};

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
    return folder ? folder->resolve(QStringLiteral("\\info.qx")) : QString();
}

void Results::SaveRoundRecord(rt::Integer juNum) {
    const QString file = RoundHistoryFile();
    if (file.isEmpty()) return;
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

    shell::classIniFile ini;
    ini.INIFileName(file);
    ini.WriteIniKeys(history_key::section(juNum), keys);
}

void Results::LoadRoundRecord(rt::Integer n) {
    if (n == 0) return;
    ScoreForm& score = Score.get();
    shell::classIniFile ini;
    ini.INIFileName(RoundHistoryFile());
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
