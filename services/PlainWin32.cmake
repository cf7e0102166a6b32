# The services' plain Win32 code (no Qt): the registry, the adapters, the browser launch and the
# error text they share. Listed once here for the services library and for tests/win32, which
# builds the same files into a test program of its own. Paths are from the project's root.
set(_root ${CMAKE_CURRENT_LIST_DIR}/..)
set(LABCARD_PLAIN_WIN32_SOURCES
    ${_root}/services/Win32Error.cpp ${_root}/services/Win32Error.h
    ${_root}/services/browser/BrowserLauncher.cpp ${_root}/services/browser/BrowserLauncher.h
    ${_root}/services/host/LocalAddress.cpp ${_root}/services/host/LocalAddress.h
    ${_root}/services/host/MacAddress.cpp ${_root}/services/host/MacAddress.h
    ${_root}/services/machine/RegistryKey.cpp ${_root}/services/machine/RegistryKey.h)
set(LABCARD_PLAIN_WIN32_LIBRARIES advapi32 ws2_32 shell32 ole32)
unset(_root)
