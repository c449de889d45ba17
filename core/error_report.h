// The error report: a message with the running command and the script position, appended to
// "Information.txt" and shown in a top-most "Error" box or printed to the console; the Confirm and
// Information boxes; the debug console. The report never ends the program.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct ScriptPosition;

// Answers of the boxes (the Windows ids).
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Name of the command now running; every command copies its name here before it works.
extern char g_szErrorCmd[128];
// The save folder, ending in a separator; empty until the save-data code chooses it (loadSetting or
// the first-run question set it). The log file lies in it, or in the program folder while it is empty.
extern std::string g_szSaveDir;

// Copies a name into g_szErrorCmd, cut to 127 bytes without splitting a double-byte character.
void setErrorCmd(std::string_view name);

void errorc(const std::string& message, int showBox);  // message with the script position
void errord(const std::string& message, int showBox);  // message alone
void errorl(const std::string& message);  // message with the script position, to the log only
// As errorc, with a position taken earlier instead of the current one.
void errorcAt(const ScriptPosition& at, const std::string& message, int showBox);
std::string composeErrorText(const std::string& message);
// While one lives, the error reports and image-library console lines of the calling thread are
// dropped: a read ahead of the script whose failure the script's own load reports again.
class ReportsWithheld {
 public:
  ReportsWithheld();
  ~ReportsWithheld();
  ReportsWithheld(const ReportsWithheld&) = delete;
  ReportsWithheld& operator=(const ReportsWithheld&) = delete;
};
bool reportsWithheld();
// While one lives, the error boxes of the calling thread are shown for every report, repeats too
// (the once-a-run rule is for failures the player cannot act on): a write the player tries again
// tells each failure.
class ReportsBoxedEachTime {
 public:
  ReportsBoxedEachTime();
  ~ReportsBoxedEachTime();
  ReportsBoxedEachTime(const ReportsBoxedEachTime&) = delete;
  ReportsBoxedEachTime& operator=(const ReportsBoxedEachTime&) = delete;
};
// Log line and "Error" box (on the desktop a text already shown in a box goes to the log only).
void showErrorBox(const std::string& text);
int showConfirmBox(const std::string& text);  // IDYES or IDNO
// Yes and No texts replace the standard ones when both are given and not empty.
int showConfirmBoxEx(const std::string& text, const char* yesText, const char* noText);
void showInformationBox(const std::string& text);
void openConsole();
void closeConsole();
// Stores the address of g_szErrorCmd into *out when out is not null; returns out.
char** getErrorCmd(char** out);

// The log file's path: the save folder's (or, while none is chosen, the program folder's)
// "Information.txt".
std::string errorLogPath();
