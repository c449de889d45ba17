// Answers every message box while it lives and keeps the texts shown, so tests see the reports.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/message_box.h"

class BoxRecorder {
 public:
  explicit BoxRecorder(int answer = platform::kBoxOk) {
    platform::setMessageBoxProvider([this, answer](const platform::MessageBoxRequest& r) {
      texts.push_back(r.text);
      return answer;
    });
  }
  ~BoxRecorder() { platform::setMessageBoxProvider(nullptr); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  // True when a box's text holds the given text.
  bool saw(const std::string& text) const {
    for (const std::string& t : texts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> texts;  // Shift-JIS, in the order shown
};
