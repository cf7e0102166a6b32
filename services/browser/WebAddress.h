#pragma once

#include <QString>

// The address as it goes to the browser. The addresses come from the unit's database row, so
// nothing but a web page may come of them: an address with a scheme other than http or https
// (file://, smb://, mailto:, tel:, ...) raises Failure, and one without a scheme is taken as http,
// as a browser's address bar does; a dotted host or localhost with a port ("example.org:8080")
// counts as having none. That also keeps a browser from reading an address as an option ("-..."),
// and the Windows shell from running it as a program. Empty text stays empty.
QString webAddressForBrowser(const QString& address);
