// The pages' controls: made from table rows, kept for the whole run, and shown a page at a time.
#include <deque>
#include <vector>

#include "settings_tool/page_rows.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"

namespace setting {
namespace {

// Makes controls from table rows, binds them to their settings and stores them in one shared Pages
// object. Each page also has a list of its top-level windows: group boxes, and controls made
// without a group. The page builders fill these through the add functions, after which selectPage
// shows one list and hides the others. A track's row is copied beside its bar so that
// rebindPageControls can repeat the setup after the builder's own table is gone.
struct TrackRecord {
  TrackbarClass bar;
  TrackRow row;
};

// Deques, because the add functions return references that callers keep: adding at the end of a
// deque does not move its elements, as a growing vector would.
struct Pages {
  std::vector<ControlWindow> topLevel[kPageCount];
  std::deque<GroupBox> groups;
  std::deque<CheckBox> checks;
  std::deque<RadioButton> radios;
  std::deque<TrackRecord> tracks;
};

Pages& pages() {
  static Pages p;
  return p;
}

// A control inside a group is left out, so selectPage reaches it only through its group box.
void addTopLevel(int page, ControlWindow group, ControlWindow control) {
  if (!group && control) addPageControl(page, control);
}

}  // namespace

// A page out of range or a null control is ignored.
void addPageControl(int page, ControlWindow control) {
  if (page >= 0 && page < kPageCount && control) pages().topLevel[page].push_back(control);
}

ControlWindow addGroup(int page, const char* text, int x, int y, int width, int height) {
  GroupBox& box = pages().groups.emplace_back();
  createGroupBox(box, g_hWnd, nullptr, text, x, y, width, height);
  addPageControl(page, box.hWnd);
  return box.hWnd;
}

CheckBox& addCheck(int page, ControlWindow group, const CheckRow& row) {
  CheckBox& box = pages().checks.emplace_back();
  createCheckBox(box, g_hWnd, group, row.label, row.x, row.y, row.style);
  bindCheckBox(box, row.value, row.on, row.off, row.change);
  setControlHelp(box.hWnd, g_hHelpText, row.help);
  addTopLevel(page, group, box.hWnd);
  return box;
}

// WS_GROUP on the first row starts a new set; the radios after it belong to that set until the
// next control with the style.
RadioButton& addRadio(int page, ControlWindow group, const RadioRow& row) {
  RadioButton& button = pages().radios.emplace_back();
  createRadioButton(button, g_hWnd, group, row.label, row.x, row.y, row.first ? WS_GROUP : 0);
  bindRadioButton(button, row.value, row.own, row.change);
  setControlHelp(button.hWnd, g_hHelpText, row.help);
  addTopLevel(page, group, button.hWnd);
  return button;
}

// The row is copied but its pointers are not followed: the setting and the unit text must outlive
// the bar.
TrackbarClass& addTrack(int page, ControlWindow group, const TrackRow& row) {
  if (row.label) addTopLevel(page, group, createStaticLabel(g_hWnd, group, row.label, row.labelX, row.labelY, 0, 0));
  TrackRecord& record = pages().tracks.emplace_back();
  record.row = row;
  record.bar.create(g_hWnd, group, row.x, row.y, 150, 20);
  record.bar.setup(row.min, row.max, row.step, row.tick, row.value, row.unit, 0);
  setControlHelp(record.bar.hWnd, g_hHelpText, row.help);
  addTopLevel(page, group, record.bar.hWnd);
  addTopLevel(page, group, record.bar.valueLabel);
  return record.bar;
}

// Combo boxes are not held here, so they need their own refill; enabled states are not worked out
// again either.
void rebindPageControls() {
  for (CheckBox& box : pages().checks) bindCheckBox(box, box.value, box.onValue, box.offValue, box.onChange);
  for (RadioButton& button : pages().radios) bindRadioButton(button, button.value, button.ownValue, button.onChange);
  for (TrackRecord& r : pages().tracks)
    r.bar.setup(r.row.min, r.row.max, r.row.step, r.row.tick, r.row.value, r.row.unit, 0);
}

// A page out of range, such as -1, hides all pages and shows none.
void selectPage(int page) {
  // Hidden first: a page's controls never stand over another's, even for one frame.
  for (int i = 0; i < kPageCount; ++i)
    if (i != page)
      for (ControlWindow c : pages().topLevel[i]) showControl(c, false);
  if (page >= 0 && page < kPageCount)
    for (ControlWindow c : pages().topLevel[page]) showControl(c, true);
}

// Ends the life of the stored controls, so references and pointers from the add functions must not
// be used afterwards.
void clearPages() { pages() = Pages(); }

}  // namespace setting
