// The Message page's list of installed font faces.
#include "settings_tool/settings_pages.h"

namespace setting {

std::vector<std::string> listMessageFonts() { return {}; }

}  // namespace setting
