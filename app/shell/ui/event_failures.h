#pragma once

class QObject;

namespace app {

// Shows the failures the application object catches out of event handlers
// (see engine::GuardedApplication): the cause goes to the log, and the user
// reads a refusal's own text or the common failure text in a message over
// the window that got the event, whose fields keep what was typed. False
// when the application object is not one that reports them.
bool showEventFailures(QObject* application);

} // namespace app
