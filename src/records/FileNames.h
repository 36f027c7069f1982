// The name part of a path as users of both systems write it.
#pragma once

#include <string>

// What follows the last '/' or '\', or a drive's "C:" ("JOB.FLD" of
// "C:\JOBS\JOB.FLD", "data/JOB.FLD" and "C:JOB.FLD"). Names come from Windows
// users as well, so both separators count on every system.
std::string FileNamePart(const std::string& path);
