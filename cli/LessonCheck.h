#pragma once
// nbx lesson: checks students' answers to a lesson's exercises in a batch.
//   nbx lesson check [--json] [--data-dir DIR] [--exercise NAME] LESSON (FILE | FOLDER)...
// A folder stands for the .vb and .grm files in it and below it. Each file is
// checked against the exercise its name answers (greeting.vb answers the exercise
// of greeting.vb; with --exercise, or when the lesson has a single exercise, every
// file answers that one). One line per file and check on standard output:
//   FILE: CHECK: passed
//   FILE: CHECK: failed: REASON
// or, with --json, one JSON object per line (JSON Lines) with the fields file,
// exercise, check, line (the check's line in the lesson), passed and reason.
// Exit status: 0 every check passed, 1 some failed (or a file answers no exercise),
// 64 usage error, 65 the lesson is malformed, 66 the lesson or a file could not be
// read (the other files are checked all the same).

#include <string>
#include <vector>

namespace nbx {

inline constexpr int kLessonExitMalformed = 65;

// tArgs are the arguments after "lesson"; sDataDir is where nbx.cgt and nbxres.vb
// are when --data-dir does not say.
int LessonCommand(const std::vector<std::string>& tArgs, const std::string& sDataDir);

// The text nbx lesson --help prints.
std::string LessonUsage();

}  // namespace nbx
