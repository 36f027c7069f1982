// CAD and GIS files go through GDAL, whose hundred-odd libraries take longer
// to load (some 45 ms, and 30 MB) than the whole conversion of a large text
// file. So the `tessal` that users run is built without them, and a command
// line that needs them (a --format, a CRS, the crs command, and help, which
// lists all of it) is handed whole, before anything is read, to the same
// program built with them: `tessal-gis`, beside `tessal` in a build folder
// and in the package's libexec folder once installed.
#pragma once

// Whether this build hands such command lines on.
bool HandsOnGisCommands();
// Whether the command line needs the program built with GDAL.
bool NeedsGis(int argc, char** argv);
// Runs that program in place of this one with the same arguments; returns
// only when it cannot be started, with the exit status after the message.
int RunGisProgram(char** argv);
