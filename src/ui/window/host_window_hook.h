#pragma once

// The one place where the start-up registers the media host's own window,
// before the engine brings the host up (the host opens its window at
// bring-up when a factory is registered).

class QWidget;
struct ZelgState;

void registerHostWindowFactory(ZelgState& ui);

// The media host's window while it is shown, else null.
QWidget* shownHostWindow();
