// The scoring breakdown of a won hand. The seat an item belongs to gets the item's
// name alone; every other seat gets the name with its unit count and, where a
// multiplier applies, "×" and the factor.
#include "results/results.h"

#include "client/client.h"

namespace results {

namespace {

const QString kDashes26 = QString(26, u'-');

class Breakdown {
public:
    Breakdown(Client& client, ScoreForm& score)
        : m_rows(client.dispatch.g_iHandResult), m_score(score), m_winner(client.table.g_iWinnerPos) {}

    int row(int seat, int r) const { return m_rows[seat][r]; }
    int low(int seat, int r) const { return static_cast<int>(rt::mod(row(seat, r), 16)); }
    int high(int seat, int r) const { return static_cast<int>(rt::intDiv(row(seat, r), 16)); }
    bool isDealer(int seat) const { return row(seat, 14) > 0; }
    int winner() const { return m_winner; }
    // False when the win claim was never seen (no winner, -1).
    bool winnerIsDealer() const { return m_winner >= 0 && m_winner <= 3 && isDealer(m_winner); }

    void add(int seat, const QString& line) { m_score.State[seat].AddItem(line); }
    void addAll(const QString& line) {
        for (int seat = 0; seat < 4; ++seat) add(seat, line);
    }
    // `own` for the seat the item belongs to, `other` for every other seat.
    void ownAndOthers(int owner, const QString& own, const QString& other) {
        for (int seat = 0; seat < 4; ++seat) add(seat, seat == owner ? own : other);
    }

private:
    const rt::Array<rt::Array<rt::Integer, 0, 47>, 0, 3>& m_rows;
    ScoreForm& m_score;
    int m_winner;
};

// The win-type names and unit counts of rows 6 = 1..4.
struct WinType {
    const char16_t* name;
    const char16_t* count;
};
const WinType kWinTypes[] = {
    {u"平成", u"  1个"}, {u"压档成", u"  2个"}, {u"自摸平成", u"  3个"}, {u"自摸压档", u"  4个"}};

} // namespace

void Results::ShowScoreDetail() {
    dispatch::Dispatcher& dispatch = m_client.dispatch;
    table::Table& table = m_client.table;
    Breakdown b(m_client, Score.get());

    // 1. The pattern names of all four seats in one text.
    QString pattern;
    for (int seat = 0; seat < 4; ++seat) {
        const int suit = b.low(seat, 4);
        if (suit >= 8)
            pattern += QStringLiteral("清一色");
        else if (suit >= 4)
            pattern += QStringLiteral("混一色");
        else if (suit >= 1)
            pattern += QStringLiteral("通天");
        if (b.high(seat, 4) >= 8) pattern += QStringLiteral("对对成");
        const int reach = b.low(seat, 3);
        if (reach >= 2)
            pattern += QStringLiteral("全求人");
        else if (reach == 1)
            pattern += QStringLiteral("见三压四");
    }

    // 2. The pattern line; a self-drawn win halves the other seats' counts.
    bool selfDrawn = false;
    for (int seat = 0; seat < 4; ++seat)
        if (b.row(seat, 6) >= 3) selfDrawn = true;
    if (!pattern.isEmpty()) {
        for (int seat = 0; seat < 4; ++seat) {
            if (seat == b.winner()) {
                b.add(seat, pattern);
            } else {
                const int count = b.row(seat, 47);
                b.add(seat,
                      pattern + QStringLiteral("  ") + (selfDrawn ? amountText(count / 2.0) : QString::number(count)));
            }
        }
    }

    // 3. 四合: only the first seat that has it.
    bool fourFound = false;
    for (int seat = 0; seat < 4 && !fourFound; ++seat) {
        const int factor = b.low(seat, 5);
        if (factor <= 0) continue;
        fourFound = true;
        b.ownAndOthers(seat, QStringLiteral("四合  "),
                       QStringLiteral("四合  ") + QStringLiteral("10") + QStringLiteral("个  ") + u'×' +
                           QString::number(factor));
    }

    // 4. 自摸.
    if ((!pattern.isEmpty() || fourFound) && selfDrawn)
        b.ownAndOthers(b.winner(), QStringLiteral("自摸"), QStringLiteral("自摸  ×2"));

    // 5, 6. 海捞 and 抢杠 of every seat that has them.
    for (int seat = 0; seat < 4; ++seat)
        if (b.low(seat, 2) >= 1) b.ownAndOthers(seat, QStringLiteral("海捞"), QStringLiteral("海捞 5个"));
    for (int seat = 0; seat < 4; ++seat)
        if (b.low(seat, 10) >= 1) b.ownAndOthers(seat, QStringLiteral("抢杠"), QStringLiteral("抢杠 1个"));

    // 7. Separator.
    b.addAll(QStringLiteral("  "));
    b.addAll(kDashes26);

    // 8. The dealer's call.
    b.addAll(dispatch.g_sCallText);
    b.addAll(QStringLiteral("  "));

    // 9. The win type of every seat that has one. The call's factor only when the
    // call was seen (a hand joined under way may not have shown it).
    const bool callKnown = !dispatch.callUnseen;
    const QString c1 = QString::number(dispatch.g_iCallChoice1);
    for (int m = 0; m < 4; ++m) {
        const int w = b.row(m, 6);
        if (w < 1 || w > 4) continue;
        const WinType& type = kWinTypes[w - 1];
        const QString name = QString::fromUtf16(type.name);
        const QString counted = name + QString::fromUtf16(type.count);
        if (w <= 2) {
            // Won on a discard: the dealer's seats pay by the count of 头.
            const QString withCall = callKnown ? counted + QStringLiteral("  ×") + c1 + QStringLiteral("头") : counted;
            const QString winnerLine = w == 2 ? name : QString();
            if (b.winnerIsDealer()) {
                b.ownAndOthers(b.winner(), winnerLine, withCall);
            } else {
                b.add(m, b.isDealer(m) ? withCall : counted);
                for (int j = 0; j < 4; ++j) {
                    if (j == b.winner())
                        b.add(j, QString());
                    else if (b.row(j, 6) == 0)
                        b.add(j, b.isDealer(j) ? withCall : counted);
                }
            }
        } else {
            // Self-drawn: a dealer on either side pays by the call's total.
            const QString total = QString::number(rt::addInt(dispatch.g_iCallChoice1, dispatch.g_iCallChoice2));
            const QString own = w == 4 ? name + u' ' : name;
            for (int j = 0; j < 4; ++j) {
                if (j == m)
                    b.add(j, own);
                else
                    b.add(j, callKnown && (b.isDealer(j) || b.isDealer(m)) ? counted + QStringLiteral("  ×") + total
                                                                           : counted);
            }
        }
    }

    // 10. Separator.
    b.addAll(QStringLiteral("  "));
    b.addAll(kDashes26);

    // 11. 杠开.
    for (int seat = 0; seat < 4; ++seat)
        if (b.row(seat, 11) == 1) b.ownAndOthers(b.winner(), QStringLiteral("杠开"), QStringLiteral("杠开  10个"));

    // 12. The kongs of the claim log: 发财 kongs of any seat, other kongs of the winner.
    for (int e = 0; e < table.g_iMeldLogCount; ++e) {
        const int tile = table.g_iMeldLogTile[e];
        const QString name = table::Table::GetTileName(static_cast<rt::Integer>(rt::mod(tile, 16)),
                                                       static_cast<rt::Integer>(rt::mod(rt::intDiv(tile, 16), 16)));
        for (int s = 0; s < 4; ++s) {
            const int mark = table.g_iMeldLog[e][s];
            if (mark <= 0) continue;
            if (name == QStringLiteral("发财")) {
                b.ownAndOthers(s, mark == 3 ? QStringLiteral("发财暗杠") : QStringLiteral("发财明杠"),
                               mark == 3 ? QStringLiteral("发财杠暗杠  20个") : QStringLiteral("发财杠明杠  10个"));
            } else if (s == b.winner()) {
                switch (mark) {
                case 1: b.ownAndOthers(s, name + QStringLiteral("杠  3个"), name + QStringLiteral("杠  1个")); break;
                case 2:
                    b.ownAndOthers(s, name + QStringLiteral("开杠  3个"), name + QStringLiteral("开杠  1个"));
                    break;
                case 3:
                    b.ownAndOthers(s, name + QStringLiteral("暗杠  6个"), name + QStringLiteral("暗杠  2个"));
                    break;
                default: break;
                }
            }
        }
    }
}

} // namespace results
