// The project's one way to read a whole file and to replace one: every parser's file comes
// through read_whole_file (pen/text_input.h's parse_file, the tools' streams and pictures, the
// pad), and every program that keeps the user's files (the pad, glyphon-stream) writes them with
// replace_file. A file is read whole or found missing (anything else is an error with its
// reason, never "empty"), and replaced whole or not at all. join_path puts a folder and a name
// together the way the system writes paths.
//
// files_posix.cpp implements them with open/fsync/rename, files_win32.cpp with the Windows
// calls; the build files choose one.
#pragma once

#include <string>

// How reading a whole file went. missing: nothing at all has that name (not even a symbolic
// link), which a caller may take as "nothing written yet"; unreadable: something is there that
// cannot be read (no permission, a dangling symbolic link, a folder, a FIFO or device, an input
// error), which must never be written over.
enum class file_read { whole, missing, unreadable };

// Reads the file at path into bytes (on missing and unreadable, bytes is empty); for unreadable, a one-line reason naming path in error.
// Only a plain file is read: a FIFO, a device or a folder is refused without waiting on it.
file_read read_whole_file(const std::string& path, std::string& bytes, std::string& error);

// Replaces the file at path with bytes, whole or not at all: a temporary file created once
// (exclusively) in the file's folder, written and flushed to the disk through its own handle,
// renamed over the file, then the folder flushed. A symbolic link is followed, however long its
// chain and whether or not its end exists yet: the file it points to is replaced and the link
// stays. The old file's mode (and owner, where allowed) is kept; a new file gets 0666 less the
// umask; a file there that this process cannot read, or that is not a plain file, is not
// written over. False with a one-line reason (for example "No space left on device") in error;
// then path is as it was and no temporary file is left.
bool replace_file(const std::string& path, const std::string& bytes, std::string& error);

// folder and name as one path, joined by the system's separator: '/' on POSIX, '\' on Windows
// (C:\Users\me\writer and strokes.uji give C:\Users\me\writer\strokes.uji). Nothing is put
// between them when the folder is empty or already ends in a separator (on Windows '/' too).
std::string join_path(const std::string& folder, const std::string& name);
