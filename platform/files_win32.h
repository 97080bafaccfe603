// The Windows side of the user's files: UTF-8 paths turned wide for the W calls and back, and
// the system's reason for a failed call as one line. files_win32.cpp implements the whole-file
// read and the atomic replace of platform/files.h with them; the pad's folder (its lock, where it
// is) and the pad's window use them too.
#pragma once

#include <string>


std::wstring wide_path(const std::string& utf8);
std::string utf8_path(const std::wstring& wide);
// The system's text for an error code (GetLastError), one line without its full stop.
std::string system_message(unsigned long code);
