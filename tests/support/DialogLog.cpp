/*
 * Takes over the program's dialog observer for the log's lifetime. Each record is appended before
 * onOpen runs, so the box is already in boxes when onOpen sees it.
 */
#include "DialogLog.h"

DialogLog::DialogLog() {
    Dialogs::setObserver([this](const DialogRecord& record) {
        boxes.append(record);
        if (onOpen)
            onOpen(record);
    });
}

DialogLog::~DialogLog() {
    // Clearing the observer keeps it from calling into a destroyed log.
    Dialogs::setObserver({});
}

QStringList DialogLog::texts() const {
    QStringList result;
    for (const DialogRecord& box : boxes)
        result.append(box.text);
    return result;
}

int DialogLog::count(DialogKind kind) const {
    int n = 0;
    for (const DialogRecord& box : boxes)
        n += box.kind == kind ? 1 : 0;
    return n;
}
