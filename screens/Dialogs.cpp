#include "screens/Dialogs.h"

#include "screens/MinimiseGuard.h"
#include "screens/NativeWindowState.h"
#include "services/Failure.h"

#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

namespace {

Dialogs::Observer& observer() {
    static Dialogs::Observer instance;
    return instance;
}

QList<QPointer<QWidget>>& boxOwners() {
    static QList<QPointer<QWidget>> instance;
    return instance;
}

QWidget* shownOwner() {
    for (const QPointer<QWidget>& owner : boxOwners()) {
        if (owner && owner->isVisible())
            return owner;
    }
    return nullptr;
}

void show(const DialogRecord& record) {
    if (observer()) {
        observer()(record);
        return;
    }
    // The box belongs to the lock screen or the bar while one is up: the window manager keeps it
    // above its owner (a transient window on X11, an owned window on Windows) and with it.
    QMessageBox box(shownOwner());
    box.setWindowTitle(record.caption);
    // Failure texts carry addresses and file lines from outside; none of it is markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(record.text);
    box.setIcon(record.kind == DialogKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    // The lock screen stays on top of ordinary windows; the program's own boxes must be seen above
    // it. No minimise button or action: a box put out of sight would leave the lock screen waiting
    // below it. Where the window manager offers one all the same, the guard undoes it.
    box.setWindowFlags(
        (box.windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) |
        Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    new MinimiseGuard(&box);
    // The program keeps no button on the task bar, for its boxes neither (one without an owner
    // becomes a tool window on Windows).
    keepOffTaskBar(&box);
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
}

} // namespace

QString applicationTitle() {
    return QCoreApplication::translate("Dialogs", "上机登记卡");
}

void Dialogs::showNotice(const QString& text) {
    show({DialogKind::Notice, applicationTitle(), text});
}

void Dialogs::showConnectionFailure() {
    show({DialogKind::ConnectionFailure, QCoreApplication::translate("Dialogs", "上机记录平台提示"),
          QCoreApplication::translate("Dialogs", "无法连结远程服务器!请稍后重试。")});
}

void Dialogs::showError(const QString& failureText) {
    show({DialogKind::Error, applicationTitle(), errorBoxText(failureText)});
}

QString Dialogs::errorBoxText(const QString& failureText) {
    if (!failureText.isEmpty() && failureText.back() > QLatin1Char('.'))
        return failureText + QLatin1Char('.');
    return failureText;
}

void Dialogs::addOwner(QWidget* window) {
    QList<QPointer<QWidget>>& owners = boxOwners();
    owners.removeIf([](const QPointer<QWidget>& owner) { return owner.isNull(); });
    owners.append(window);
}

void Dialogs::setObserver(Observer newObserver) {
    observer() = std::move(newObserver);
}

bool Dialogs::hasObserver() {
    return static_cast<bool>(observer());
}

void runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Dialogs::showError(failureText(error));
    }
}
