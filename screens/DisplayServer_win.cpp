#include "screens/DisplayServer.h"

// Windows has no Xwayland.
bool runsOnXwayland() {
    return false;
}
