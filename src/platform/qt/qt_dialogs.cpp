#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>

namespace platform {

namespace {

QMessageBox::Icon boxIcon(int icon) {
    switch (icon) {
    case Dialogs::Critical: return QMessageBox::Critical;
    case Dialogs::Question: return QMessageBox::Question;
    case Dialogs::Exclamation: return QMessageBox::Warning;
    case Dialogs::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int QtDialogs::messageBox(const QString& text, int buttons, int icon, const QString& title) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    box.setText(text);
    box.setIcon(boxIcon(icon));

    // The first button is the default one, as the runtime's boxes have it.
    QMessageBox::StandardButton first = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (buttons) {
    case OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        escape = QMessageBox::Cancel;
        break;
    case YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        first = QMessageBox::Yes;
        escape = QMessageBox::No;
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    box.setDefaultButton(first);
    box.setEscapeButton(escape);

    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton answer = clicked ? box.standardButton(clicked) : escape;
    switch (answer) {
    case QMessageBox::Cancel: return AnswerCancel;
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    default: return AnswerOk;
    }
}

bool installQtTranslation(QTranslator& translator) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator.load(QStringLiteral("qtbase_zh_CN"), folder)) {
        std::fprintf(stderr,
                     "orvane: Qt's Chinese translation (qtbase_zh_CN.qm in %s) is not installed: Qt's own "
                     "buttons read English (scripts/setup.sh installs it)\n",
                     qPrintable(folder));
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

} // namespace platform
