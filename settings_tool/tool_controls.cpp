// Trackbar labels and the tool's combo boxes on the kit's controls.
#include "settings_tool/tool_controls.h"

#include <cstdio>
#include <cstring>

namespace setting {

// Places a trackbar with a value label to its right, and fills labelled combo boxes. create must
// run before setup, which needs the window and the label position; setup turns the setting into a
// thumb position counted in steps and then writes the label through the virtual updateLabel, so
// the window-width trackbar shows a size instead.
void TrackbarClass::create(platform::WindowHandle dialog, ControlWindow parent, int x, int y, int width, int height) {
  labelX = x + width;
  labelY = y + (height - 12) / 2;
  createTrackbar(*this, dialog, parent, x, y, width, 0, 0);
  if (!hWnd) return;
  valueLabel = createStaticLabel(dialog, parent, "", labelX, labelY, 12, 12);
}

void TrackbarClass::setup(int min, int max, int step, int tick, int* bound, const char* unit, int offset) {
  if (step <= 0) step = 1;
  scale = step;
  setTrackbarRange(hWnd, min / step, max / step);
  setTrackbarTicks(hWnd, tick / step);
  // The division drops the remainder: 1000 in steps of 80 puts the thumb at 12, which stands for
  // 960, while the label still shows 1000.
  position = bound ? (*bound - offset) / step : 0;
  lastPosition = position;
  setTrackbarPosition(hWnd, position);
  this->unit = unit ? unit : "";
  this->offset = offset;
  // A lowest value below zero needs one more place for the minus sign. A range of 0 to 30 with the
  // unit "s" gives 2 digits and a label 18 wide.
  digits = int(std::to_string(max).size()) + (int64_t(min) + offset < 0 ? 1 : 0);
  labelWidth = (int(this->unit.size()) + digits) * 6;
  updateLabel(bound ? *bound - offset : 0);
  value = bound;
}

void TrackbarClass::updateLabel(int v) {
  char text[48];
  std::snprintf(text, sizeof text, "%*lld%s", digits, static_cast<long long>(v) + offset, unit.c_str());
  setControlText(valueLabel, text);
  moveControl(valueLabel, labelX, labelY, labelWidth, 12);
}

void TrackbarClass::detach() {
  hWnd = nullptr;
  valueLabel = nullptr;
  hHelp = nullptr;
  value = nullptr;
}

// A width of 800 shows as 800 x 450 in the wide shape and 800 x 600 otherwise, also when no flag
// is bound.
void Trackbar2Class::updateLabel(int v) {
  const long long width = v;
  const long long height = wide && *wide ? width * 9 / 16 : width * 3 / 4;
  char text[64];
  std::snprintf(text, sizeof text, "%4lld x %4lld", width, height);
  setControlText(valueLabel, text);
  moveControl(valueLabel, labelX, labelY, 6 * int(std::strlen(text)), 12);
}

void createToolComboBox(ComboBox& box, platform::WindowHandle dialog, ControlWindow parent, const char* label, int x,
                        int y, int width) {
  const int labelWidth = 6 * int(std::strlen(label));
  createComboBox(box, dialog, parent, "", x + labelWidth, y - 5, width, {});
  box.hLabel = createStaticLabel(dialog, parent, label, x, y, labelWidth, 12);
}

void fillComboBox(ComboBox& box, const std::vector<std::string>& list, const char* text, int* boundIndex,
                  void (*change)()) {
  int selection = -1;
  // The loop ends at the first match, so a later duplicate text is not selected.
  for (int i = 0; i < int(list.size()) && selection < 0; ++i)
    if ((boundIndex && *boundIndex == i) || (text && list[size_t(i)] == text)) selection = i;
  setComboBoxItems(box.hWnd, list, selection);
  box.value = boundIndex;
  box.onChange = change;
}

}  // namespace setting
