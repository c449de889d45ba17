// Stand-ins until the start-up dialogs are built: the save-folder question through plain boxes,
// and no take-over of another game's settings.
#include "savedata/neighbour_stand_ins.h"

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"
#include "platform/ui/message_box.h"
#include "script_runtime/script_state.h"

// Asks in a loop until a save folder is confirmed or the script is told to end. The choice lands
// in g_szSaveDir for this run and in save.dat under the base folder, which holds "1" for Documents
// and no bytes for the game folder. The Documents path is built before its confirmation because
// that question shows it.
void getDocumentsSaveFolder(const char* folder1, const char* folder2) {
  g_szSaveDir = platform::documentsFolder() + "\\" + folder1 + "\\" + folder2 + "\\";
}

namespace {

int ask(const std::string& text, platform::BoxButtons buttons) {
  platform::MessageBoxRequest box;
  box.title = "Confirm";
  box.text = text;
  box.icon = platform::BoxIcon::Question;
  box.buttons = buttons;
  return platform::showMessageBox(box);
}

}  // namespace

void chooseSaveFolder(const char* folder1, const char* folder2) {
  const std::string flagFile = g_szBaseDir + "save.dat";
  for (;;) {
    int answer = ask(
        "ドキュメントにセーブデータを保存しても宜しいですか？\n\nドキュメントを選ぶと同じブランドのゲームのセーブデータが\n"
        "ドキュメントにあれば設定を一部引き継げるようになります。\n",
        platform::BoxButtons::YesNoCancel);
    if (answer == platform::kBoxYes) {
      getDocumentsSaveFolder(folder1, folder2);
      if (ask("ドキュメントにセーブデータを作りますか？\n" + g_szSaveDir, platform::BoxButtons::YesNo) ==
          platform::kBoxYes) {
        // A failed write is only reported; the chosen folder still applies to this run.
        if (!platform::writeFileAtomically(flagFile, "1")) showErrorBox(flagFile + " の保存に失敗しました");
        return;
      }
      // Declining returns to the first question, so the path set for display must not linger.
      g_szSaveDir.clear();
    } else if (answer == platform::kBoxNo) {
      if (ask("ゲームフォルダにセーブデータを作りますか？", platform::BoxButtons::YesNo) == platform::kBoxYes) {
        if (!platform::writeFileAtomically(flagFile, "")) showErrorBox(flagFile + " の保存に失敗しました");
        g_szSaveDir = g_szBaseDir;
        return;
      }
    } else {
      // Any answer but Yes or No ends here, with no flag file written.
      g_bEndScript = 1;
      return;
    }
  }
}

// Writes just the terminator, so out reads as an empty string.
void showInheritDialog(char out[256], const char*) { out[0] = 0; }
