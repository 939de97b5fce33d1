#pragma once

#include "BenchContext.h"

// A package as the program takes it in, through its services in a private
// home (the real core, the engine service on the "Null" device): an
// Echoverse of 20,000 small visual files checked and loaded, and an add-on
// package of 500 MB installed (2,000 files and 20 MB with --short), each in
// a child process of its own, once with everything on the calling thread and
// once as the program does it now (the work on the services' threads, this
// thread playing the GUI thread and running every call handed to it): the
// time until it is in, the peak resident size, the longest stretch the GUI
// thread was held at a time (wall and its own CPU time) and, for the work
// away, the longest library write the GUI thread made meanwhile (one every
// 5 ms on its own connection, as a song that starts to play writes its tags).
void RunPackageWorkBench(const BenchContext& context);
