#include "screens/ScreenResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void registerResources() {
    Q_INIT_RESOURCE(resources);
}

void ensureScreenResources() {
    static const bool registered = [] {
        registerResources();
        return true;
    }();
    Q_UNUSED(registered);
}
