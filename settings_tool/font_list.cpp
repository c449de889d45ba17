// The Message page's list of installed font faces: fixed-pitch faces without the vertical ones, as
// the message commands list them with the same flags.
#include "settings_tool/settings_pages.h"
#include "sprite/font_list.h"

namespace setting {

std::vector<std::string> listMessageFonts() { return listFontFaces(3); }

}  // namespace setting
