#include "table/table.h"

namespace table {

QString Table::GetTileName(rt::Integer rank, rt::Integer suitBit) {
    switch (suitBit) {
    case 2: return QString::number(rank) + QStringLiteral("条");
    case 4: return QString::number(rank) + QStringLiteral("万");
    case 8: return QString::number(rank) + QStringLiteral("筒");
    case 1: return rank == 6 ? QStringLiteral("发财") : QString();
    default: return QString();
    }
}

} // namespace table
