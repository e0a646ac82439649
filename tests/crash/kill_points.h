#pragma once

#include <QStringList>

// Kills the process that links this at a chosen step of an operation, so that the crash test
// can stop an operation at every point where what it leaves on disk can differ, on any
// machine and at any speed. A step is one call that changes a file or a folder: a write, a
// truncation, a file created or opened to be emptied, a rename, a link or an unlink, a change
// of mode or owner. The C library's functions for those are defined here and stand in front
// of the real ones for the whole program, Qt's libraries included; calls on anything but
// regular files (the pipes the report goes through, say) are no steps.
//
// A kill between two steps is all that SIGKILL can do to the files: what a step wrote stays
// in the system's cache whatever happens to the process. Within a write it may also land
// after part of the data, which a torn kill stands for.
namespace killpoints {

// From now on the steps are counted and named. At step `killAt` (counting from 1) the
// process kills itself before the call or, when `torn`, once the call has written the first
// half of its data; with `killAt` 0 it only counts.
void arm(int killAt, bool torn);

// Each step seen since arm(), as "call file", and for a write the bytes it was to write:
// "rename .Pellan.Dat.new", "pwrite Pellan.Dat 471".
QStringList steps();

} // namespace killpoints
