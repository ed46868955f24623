#include "runtime/strings.h"

#include <cmath>
#include <cstdio>

namespace rt {
namespace {

int checkedLength(long long length) {
    if (length < 0) raise(kInvalidCall);
    return length > 0x7fffffff ? 0x7fffffff : static_cast<int>(length);
}

// C's %G with 15 digits has the runtime's shape, except that it writes the
// point of the C locale only when no locale was set: the point is fixed here.
QString formatDouble(double value) {
    if (value == 0) return QStringLiteral("0"); // -0 too
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    QString text = QString::fromLatin1(buffer);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

} // namespace

QString CStr(double value) {
    if (std::isnan(value) || std::isinf(value)) raise(kOverflow);
    return formatDouble(value);
}

QString CStr(long long value) { return QString::number(value); }

QString Str(double value) {
    const QString text = CStr(value);
    return value < 0 ? text : QLatin1Char(' ') + text;
}

double Int(double value) { return std::floor(value); }

double Fix(double value) { return std::trunc(value); }

QString Left(const QString& text, long long length) { return text.left(checkedLength(length)); }

QString Right(const QString& text, long long length) { return text.right(checkedLength(length)); }

QString Mid(const QString& text, long long start, long long length) {
    if (start < 1) raise(kInvalidCall);
    if (start > text.size()) {
        if (length < -1) raise(kInvalidCall);
        return QString();
    }
    const auto from = static_cast<qsizetype>(start - 1);
    if (length == -1) return text.mid(from);
    return text.mid(from, checkedLength(length));
}

long long InStr(long long start, const QString& text, const QString& what) {
    if (start < 1) raise(kInvalidCall);
    if (start > text.size()) return 0;
    if (what.isEmpty()) return start;
    const qsizetype at = text.indexOf(what, static_cast<qsizetype>(start - 1), Qt::CaseSensitive);
    return at < 0 ? 0 : at + 1;
}

QString LTrim(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    return text.mid(i);
}

QString RTrim(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
    return text.left(n);
}

QString Trim(const QString& text) { return LTrim(RTrim(text)); }

QString UCase(const QString& text) { return text.toUpper(); }

QString LCase(const QString& text) { return text.toLower(); }

QString Space(long long count) { return QString(checkedLength(count), QLatin1Char(' ')); }

QString String(long long count, QChar character) { return QString(checkedLength(count), character); }

QString Replace(const QString& text, const QString& find, const QString& with) {
    if (find.isEmpty()) return text;
    QString out = text;
    return out.replace(find, with, Qt::CaseSensitive);
}

} // namespace rt
