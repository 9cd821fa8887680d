#pragma once

// Accessible interfaces of our own where a widget's standard one tells screen readers and
// automation tools something other than what the window shows:
// - a yes/no item of a TRadioGroup is a radio button (the group keeps the exclusivity
//   itself, so Qt would report a check box), and the group carries the chosen item as value;
// - a combo box is named by its label and carries the chosen entry as value (on Linux Qt
//   names it by the chosen entry).
// Install once, before the first window is shown.
void installAccessibleWidgets();
