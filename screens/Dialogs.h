#pragma once

#include <QString>
#include <functional>

class QWidget;

// The application title, in the program's language: caption of the plain notice and the error
// box, and the lock screen's band.
QString applicationTitle();

enum class DialogKind {
    Notice,            // caption applicationTitle(), no icon, one OK button, centred
    ConnectionFailure, // caption "上机记录平台提示", no icon, one OK button
    Error,             // stop icon, caption applicationTitle(), one OK button
};

struct DialogRecord {
    DialogKind kind;
    QString caption;
    QString text; // as displayed (the error box's full-stop rule already applied)
};

// Every modal box of the program goes through here, so tests can answer them without a person:
// with an observer installed no box is shown and the observer sees each one as it would open.
class Dialogs {
public:
    static void showNotice(const QString& text);
    static void showConnectionFailure();
    static void showError(const QString& failureText);

    // The error box's text rule: a full stop is appended when the last character sorts after '.'.
    static QString errorBoxText(const QString& failureText);

    // A window the boxes belong to while it is shown: the lock screen, the status bar. A box is
    // the transient of the first of them that is shown (its owned window on Windows), stacked
    // above it and never apart from it, and with no button of its own on the task bar.
    static void addOwner(QWidget* window);

    using Observer = std::function<void(const DialogRecord&)>;
    static void setObserver(Observer observer);
    static bool hasObserver();
};

// Runs one event handler; a failure that leaves it is shown in the error box and the program goes
// on.
void runHandler(const std::function<void()>& handler);
