#pragma once

namespace app {

// The program's look over the platform's style: list popups open as
// scrolling lists of at most their visible rows (QComboBox::maxVisibleItems,
// 10 unless a screen says otherwise) instead of menus as tall as all their
// items. Made once; later calls do nothing.
void useProgramStyle();

} // namespace app
