#include "table_engine/log_text.h"

#include "protocol/command_catalogue.h"
#include "table_engine/table_engine.h"

#include <QStringList>
#include <optional>

namespace tablehost {

bool isControlCharacter(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

QString escapedForLog(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (isControlCharacter(c))
            out += QStringLiteral("\\x{%1}").arg(static_cast<uint>(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace tablehost

namespace demotable {

using namespace protocol;
namespace off = protocol::frame_offset;
using tableengine::seatOfBit;
using tableengine::valueOf;

QString frameLogLine(const CommandFrame& f, qint64 msSinceStart) {
    const int command = f[off::kCmdLow];
    const std::optional<CommandEntry> entry = findCommand(static_cast<rt::Integer>(command));
    const QString name =
        entry ? QStringLiteral("%1 (%2)").arg(QLatin1String(entry->name.data(), entry->name.size())).arg(command)
              : QStringLiteral("command %1 (not in the catalogue)").arg(command);
    const int seatBit = f[off::kSeatBit];
    const int seat = seatOfBit(seatBit);
    const QString who = seat >= 0 ? QStringLiteral("seat %1").arg(seat) : QStringLiteral("seat bit %1").arg(seatBit);
    QStringList values;
    for (int i = 0; i < 4; ++i) values << QStringLiteral("0x%1").arg(valueOf(f, i), 4, 16, QLatin1Char('0'));
    return QStringLiteral("frame +%1.%2 s: %3, %4, values %5")
        .arg(msSinceStart / 1000)
        .arg(msSinceStart % 1000, 3, 10, QLatin1Char('0'))
        .arg(name, who, values.join(u' '));
}

} // namespace demotable
