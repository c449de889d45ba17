// The rows the page tables are written in, and the helpers that make a row's control on a page,
// bind it and give it its help text.
#pragma once
#include <cstdint>

#include "platform/ui/dialog_kit.h"
#include "settings_tool/tool_controls.h"

namespace setting {

struct CheckRow {
  const char* label;
  int x, y;
  int* value;
  int on, off;
  const char* help;
  void (*change)() = nullptr;
  uint32_t style = 0;
};

struct RadioRow {
  const char* label;
  int x, y;
  int* value;
  int own;
  const char* help;
  bool first = false;  // starts a group
  void (*change)() = nullptr;
};

// A trackbar and, when label is set, the static text left of it.
struct TrackRow {
  const char* label;
  int labelX, labelY;
  int x, y;
  int* value;
  int min, max, step, tick;
  const char* unit;
  const char* help;
};

ControlWindow addGroup(int page, const char* text, int x, int y, int width, int height);
// A row in a group box (group null: on the main window).
CheckBox& addCheck(int page, ControlWindow group, const CheckRow& row);
RadioButton& addRadio(int page, ControlWindow group, const RadioRow& row);
TrackbarClass& addTrack(int page, ControlWindow group, const TrackRow& row);
template <typename Row, size_t N, typename Add>
void addRows(int page, ControlWindow group, const Row (&rows)[N], Add add) {
  for (const Row& row : rows) add(page, group, row);
}
// Binds every check box and radio button again to its setting and sets every trackbar up again.
void rebindPageControls();

}  // namespace setting
