#pragma once
//! Process start-up of the desktop program: the application object, the
//! settings read before the window opens and written after it closes.

//! Runs the program; returns the process exit code.
int RunApplication(int argc, char** argv);
