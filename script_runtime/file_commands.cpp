// File commands. Relative paths are relative to the current folder (the program folder), except
// that existFile and loadFile look into the archives first, as every game file lookup does.
#include "script_runtime/file_commands.h"

#include <cerrno>
#include <cstring>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/sjis.h"
#include "sprite/image_cache.h"

// Carries out file commands for the script languages. Bodies record their command name with
// setErrorCmd first, then read arguments and deliver results by position through g_scriptBinding,
// so the same code can serve different languages. The path queries, copy, move and save parse into
// the shared g_pathParts, so each of them overwrites the parts an earlier command left there. The
// own script's listing stays in g_vecFileList between calls: setFileList has to fill it before
// getFileList can read an entry.
PathParts g_pathParts;
std::vector<std::string> g_vecFileList;

namespace {

const char* const kBadPath = "正常にパスが読み込めませんでした";
const char* const kNoFolder = "フォルダを作成出来ませんでした";

// Parses the path with the separator it mostly uses; reports (and delivers nil) when it is empty.
bool parsePathArg(ScriptContext c) {
  std::string path = g_scriptBinding.getString(c, 1);
  char sep = usesSlashes(path.c_str()) ? '/' : '\\';
  if (parsePath(g_pathParts, path.c_str(), 0, sep)) return true;
  errorc(kBadPath, 1);
  g_scriptBinding.pushNil(c);
  return false;
}

void deliverPart(ScriptContext c, const std::string& part) {
  g_scriptBinding.setStringLen(c, 2, part.data(), int(part.size()));
}

// The target's folder must exist before a copy, move or save; reports and gives false otherwise.
bool prepareTarget(ScriptContext c, const char* target) {
  // This parse replaces g_pathParts with the target's parts, and createFolder below depends on the
  // folder it leaves there.
  if (!parsePath(g_pathParts, target, 0, '\\')) {
    errorc(kBadPath, 1);
    g_scriptBinding.pushNil(c);
    return false;
  }
  if (!createFolder(g_pathParts.folder.c_str())) {
    errorc(kNoFolder, 1);
    g_scriptBinding.pushNil(c);
    return false;
  }
  return true;
}

}  // namespace

// Takes its own copy of the name because toSlashPath rewrites it in place. The rewrite has to come
// before the archive lookup, as the index is keyed by the CRC-64 of the slash form; an archive hit
// skips the disk.
int existFile2(std::string name) {
  toSlashPath(name);
  if (name.empty()) return 0;
  if (g_bArchive && g_mapArchive.count(crc64Key(name))) return 1;
  // On disk the high-resolution "z/" variant stands in for the name when the scale takes it.
  std::string full;
  makeFullPath(full, getHiResName(name.c_str(), nullptr).c_str(), g_szBaseDir.c_str());
  return getPathKind(full.c_str()) == 0 ? 1 : 0;
}

namespace {

std::vector<std::string> listArg(ScriptContext c) {
  std::string folder = g_scriptBinding.getString(c, 1);
  // An empty folder argument lists the current folder.
  if (folder.empty()) folder = "./";
  std::string filter = g_scriptBinding.getString(c, 2);
  int flags = g_scriptBinding.getInt(c, 3);
  // Bits 8 to 11 belong to the listing itself.
  return listFiles(folder.c_str(), filter.c_str(), flags & 0xFF, nullptr);
}

}  // namespace

void clearFileList() { g_vecFileList.clear(); }

void bodyGetParentFolderName(ScriptContext c) {
  setErrorCmd("getParentFolderName");
  if (parsePathArg(c)) deliverPart(c, g_pathParts.folder);
}

void bodyGetBaseName(ScriptContext c) {
  setErrorCmd("getBaseName");
  if (parsePathArg(c)) deliverPart(c, g_pathParts.baseName);
}

void bodyGetExtensionName(ScriptContext c) {
  setErrorCmd("getExtensionName");
  if (parsePathArg(c)) deliverPart(c, g_pathParts.extension);
}

void bodyGetFileName(ScriptContext c) {
  setErrorCmd("getFileName");
  if (parsePathArg(c)) deliverPart(c, g_pathParts.fileName);
}

void bodyExistFile(ScriptContext c) {
  setErrorCmd("existFile");
  g_scriptBinding.setInt(c, 2, existFile2(g_scriptBinding.getString(c, 1)));
}

void bodyExistFile2(ScriptContext c) {
  setErrorCmd("existFile2");
  g_scriptBinding.setInt(c, 2, existFile2(g_scriptBinding.getString(c, 1)));
}

void bodyCopyFile(ScriptContext c) {
  setErrorCmd("copyFile");
  std::string from = g_scriptBinding.getString(c, 1);
  std::string to = g_scriptBinding.getString(c, 2);
  // On failure the report and the nil are already delivered, so the body leaves at once and the
  // source file is not touched.
  if (!prepareTarget(c, to.c_str())) return;
  g_scriptBinding.setInt(c, 3, fileCopy(from.c_str(), to.c_str()));
}

void bodyMoveFile(ScriptContext c) {
  setErrorCmd("moveFile");
  std::string from = g_scriptBinding.getString(c, 1);
  std::string to = g_scriptBinding.getString(c, 2);
  if (!prepareTarget(c, to.c_str())) return;
  g_scriptBinding.setInt(c, 3, fileRename(from.c_str(), to.c_str()));
}

void bodyDeleteFile(ScriptContext c) {
  setErrorCmd("deleteFile");
  std::string path = g_scriptBinding.getString(c, 1);
  g_scriptBinding.setInt(c, 2, fileRemove(path.c_str()));
}

void bodyLoadFile(ScriptContext c) {
  setErrorCmd("loadFile");
  std::string path = g_scriptBinding.getString(c, 1);
  std::string contents;
  if (!loadFileString(path.c_str(), contents)) return;
  g_scriptBinding.setStringLen(c, 2, contents.data(), int(contents.size()));
}

void bodySaveFile(ScriptContext c) {
  setErrorCmd("saveFile");
  std::string path = g_scriptBinding.getString(c, 1);
  std::string text = argText(c, 2);
  if (!prepareTarget(c, path.c_str())) return;
  // Cleared so that a failed write can't be explained by an error code left over from an earlier
  // call; if the write fails without setting errno, EIO stands in.
  errno = 0;
  if (!writeBufferToFile(path.c_str(), text, "wb")) {
    int err = errno ? errno : EIO;
    errorc(path + " " + std::strerror(err), 1);
  }
}

void bodySetFileList(ScriptContext c) {
  setErrorCmd("setFileList");
  std::vector<std::string> entries = listArg(c);
  // Flag 8 keeps the old entries and appends: with 3 entries stored and 2 found, argument 4
  // receives 5 with the flag and 2 without it.
  if (!(g_scriptBinding.getInt(c, 3) & 8)) g_vecFileList.clear();
  g_vecFileList.insert(g_vecFileList.end(), entries.begin(), entries.end());
  g_scriptBinding.setInt(c, 4, int32_t(g_vecFileList.size()));
}

void bodyGetFileList(ScriptContext c) {
  setErrorCmd("getFileList");
  // Compared without sign, so a negative index is out of range too.
  uint32_t index = uint32_t(g_scriptBinding.getInt(c, 2));
  if (index >= g_vecFileList.size()) {
    errorc("リストの範囲を超えています", 1);
    return;
  }
  const std::string& e = g_vecFileList[index];
  g_scriptBinding.setStringLen(c, 1, e.data(), int(e.size()));
}

void bodyGetFileListList(ScriptContext c) {
  setErrorCmd("getFileList");
  std::vector<std::string> entries = listArg(c);
  g_scriptBinding.newList(c);
  for (size_t k = 0; k < entries.size(); ++k) {
    // Pushes the entry for setListField to store into the list beneath it, so the two calls must
    // stay paired in this order. List positions start at 1: entry 0 goes to position 1.
    // g_vecFileList is left alone.
    g_scriptBinding.setStringLen(c, int(k + 1), entries[k].data(), int(entries[k].size()));
    g_scriptBinding.setListField(c, int(k + 1));
  }
}
