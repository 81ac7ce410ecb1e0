#pragma once
// Folders and files for this user only: logs and wire traces hold the units' phone numbers and
// keys. Modes are set explicitly after creation, so the umask neither widens nor narrows them.

#include <cstdio>
#include <string>

namespace platform {

// Creates path and each missing parent; each folder made here is for this user only (0700).
// Folders that already exist keep their modes: they are the user's own choice. False, with
// error set, when path is not a folder afterwards.
bool MakeFolders(const std::string& path, std::string& error);

enum class NewFolder { Made, Exists, Failed };
// Creates path as a new folder for this user only (0700). Exists when something stands there
// already (it is left untouched); Failed, with error set, otherwise.
NewFolder MakeNewPrivateFolder(const std::string& path, std::string& error);

// Opens path for writing as a file for this user only (0600). exclusive: the file must not
// exist yet; otherwise an existing file is emptied and made private too. A path that is not a
// regular file (a terminal, /dev/stdout) is written as it is. Null, with error set, when it
// cannot be opened.
std::FILE* OpenPrivateFile(const std::string& path, bool exclusive, std::string& error);

}  // namespace platform
