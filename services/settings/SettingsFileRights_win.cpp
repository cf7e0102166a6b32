#include "services/settings/SettingsFileRights.h"

// On Windows the file's folder carries the rights (an access control list the administrator
// sets, packaging/windows/README.txt); there is no owner and mode to check here.
void checkSettingsFileRights(const QString&) {}
