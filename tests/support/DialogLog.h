#pragma once

#include "screens/Dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

// Records every box the program opens instead of showing it; `onOpen` runs at the moment a box
// would open, so a test can look at the program's state just then.
class DialogLog {
public:
    DialogLog();
    ~DialogLog();
    QList<DialogRecord> boxes;
    std::function<void(const DialogRecord&)> onOpen;

    QStringList texts() const;
    int count(DialogKind kind) const;
};
