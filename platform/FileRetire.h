// Old file contents given back to the file system off the caller's path.
//
// Emptying or replacing a file frees its blocks, and some file systems give
// freed blocks back to the disk before the call returns (ext4 mounted with
// -o discard and without a journal, for instance): truncating a result file
// of a few kilobytes then waits for the disk, at times for milliseconds. A
// retired file is instead moved to a hidden name in its folder (a rename,
// which frees nothing) and deleted by a background thread, which ends when
// it has had nothing to do for a moment; every retired file is deleted
// before the process ends normally.
//
// Only a regular, non-empty file with a single link is retired, so that a
// second name of the file (a hard link) still sees what truncation would
// show; anything else is left to the caller's usual way. On Windows nothing
// is retired.
#pragma once

#include <filesystem>
#include <string>

// Moves path out of the way (see above): afterwards the name is free and
// the old contents are on their way out. False, with nothing changed, when
// path is not a file to retire or cannot be moved.
bool RetireFile(const std::filesystem::path& path);

// Gives the file at path a hidden second name (a hard link), so that a
// rename over path does not free the old file's blocks in that call. Returns
// the hidden name, to be handed to DeleteInBackground once the rename is
// done (or has failed); "" when it does not apply.
std::string HoldForRetirement(const std::filesystem::path& path);

// Queues a hidden name from HoldForRetirement for the background thread.
void DeleteInBackground(std::string hidden);

// Waits until every file retired so far is deleted and the background
// thread has ended.
void WaitForRetiredFiles();
