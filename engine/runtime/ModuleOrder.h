#pragma once

#include <utility>
#include <vector>

// A reader module and the module whose output feeds one of its inputs.
struct ModuleDependency {
    int reader;
    int writer;
};

// Puts a render group's module list into data-flow order and returns false
// when the connections form a cycle.
//
// First the insertion walk: each module after the first goes directly after
// the first module of the order so far that it reads from, or before the
// first one it feeds, or to the front. Where that already runs every writer
// before its readers it is the answer; otherwise (a module reading from two
// modules, say) the result is the stable topological order that keeps the
// walk's order wherever the connections allow. A cycle is broken at the
// earliest module of the walk's order among those left.
bool OrderModules(std::vector<int>& modules, const std::vector<ModuleDependency>& dependencies);
