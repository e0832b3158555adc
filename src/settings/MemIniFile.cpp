/*
 * Loads a settings file into a TIniText, changes it in memory through SetIniValue and
 * SetIniSection, and writes the whole text back in UpdateFile. Nothing reaches the disk before
 * UpdateFile is called. A missing file starts as an empty Plain text, so the first write creates a
 * file without a mark.
 */
#include "settings/MemIniFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "settings/FileReplace.h"

namespace glintmend {

TMemIniFile::TMemIniFile(std::string path) : path_(std::move(path)) {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) {
    // A missing file, or a missing folder on the path, is no error, and the text stays empty.
    if (errno == ENOENT || errno == ENOTDIR) return;  // no file yet
    throw EFOpenError(FullPath(path_), errno);
  }
  // A device or a pipe could give endless bytes or block.
  if (!S_ISREG(st.st_mode)) throw EFOpenError(FullPath(path_), S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // ReadWholeFile can still throw, as with EReadError; ParseIniText itself never fails.
  text_ = ParseIniText(ReadWholeFile(path_));
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  SetIniValue(text_, section, key, value);
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  // std::to_string gives plain decimal, which StrToIntDef reads back.
  WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::WriteSection(std::string_view section, std::vector<std::string> lines) {
  SetIniSection(text_, section, std::move(lines));
}

void TMemIniFile::UpdateFile() const {
  // Formatted in the encoding the file was read with, and Plain for a new file.
  ReplaceFileContents(path_, FormatIniText(text_));
}

}  // namespace glintmend
