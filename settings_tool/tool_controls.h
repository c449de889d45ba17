// The tool's controls beside the kit's: trackbars with a value label (and the window-width trackbar
// whose label shows a size), and combo boxes with a label on their left, filled from a list.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/dialog_kit.h"

namespace setting {

// A trackbar over min..max in steps, bound to a setting, with the value and its unit shown right of
// it. Positions count steps: the setting is offset + position x step once the user moves the thumb.
class TrackbarClass : public Trackbar {
 public:
  // Makes the trackbar and its value label in the group box (x, y, width, height in the box).
  void create(platform::WindowHandle dialog, ControlWindow parent, int x, int y, int width, int height);
  // Range, ticks and thumb from the bound setting; shows the value.
  void setup(int min, int max, int step, int tick, int* bound, const char* unit, int offset);
  // Shows value + offset right-aligned in the digits of the range's maximum, then the unit.
  virtual void updateLabel(int value);
  void onScroll(int scaledValue) override { updateLabel(scaledValue); }
  // Forgets the windows (the dialog destroys them with itself).
  void detach();

  ControlWindow valueLabel = nullptr;
  std::string unit;
  int labelX = 0, labelY = 0, labelWidth = 0, digits = 0;
};

// The window-width trackbar: its label shows width x height of the game's shape (16:9 while the
// wide flag is set, else 4:3).
class Trackbar2Class : public TrackbarClass {
 public:
  void updateLabel(int value) override;
  const int* wide = nullptr;
};

// A combo box at (x + 6 per label byte, y - 5) with its label at (x, y), registered in the kit's map.
void createToolComboBox(ComboBox& box, platform::WindowHandle dialog, ControlWindow parent, const char* label, int x,
                        int y, int width);
// Fills the box with the list and selects the first entry whose index is *boundIndex (when given) or
// whose text equals text (when given); nothing when none does. Then binds the index and the change.
void fillComboBox(ComboBox& box, const std::vector<std::string>& list, const char* text, int* boundIndex,
                  void (*change)());

}  // namespace setting
