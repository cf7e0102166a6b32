/*
 * On Windows no signals are watched: the handler is only stored.
 */
#include "app/EndSignals.h"

EndSignals::EndSignals(Handler handler) : m_handler(std::move(handler)) {}

EndSignals::~EndSignals() = default;
