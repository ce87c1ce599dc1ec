#pragma once

class QWidget;

// The mouse wheel moves a value control (spin box, drop-down, slider) only while that control has
// the keyboard focus. A wheel turned to scroll a page over a box nobody clicked scrolls the page
// instead, and no value changes or goes anywhere. One filter on the application covers every
// control, also those a page builds later; the controls that would take the focus from the wheel
// alone take it from a click or the Tab key instead. GUI thread only.
namespace WheelGuard {

// Installs the filter once per application; every further call does nothing. Each page calls it
// when it is built, so that no page depends on another having been built first.
void install();

// Whether `widget` is a control the filter holds: a spin box, a drop-down or a slider (a scroll
// bar is none: it is what a wheel over the page should move).
bool guards(const QWidget* widget);

} // namespace WheelGuard
