/*
 * Sorts modules so that writers run before their readers. A cheap insertion walk proposes an
 * order, which is then checked against each pair. Only if the check fails does a repeated
 * selection rebuild the order, using the walk's result to break ties.
 */
#include "ModuleOrder.h"

#include <algorithm>

namespace {

bool reads(const std::vector<ModuleDependency>& dependencies, int reader, int writer)
{
    return std::any_of(dependencies.begin(), dependencies.end(),
                       [&](const ModuleDependency& d) { return d.reader == reader && d.writer == writer; });
}

std::vector<int> insertionOrder(const std::vector<int>& modules, const std::vector<ModuleDependency>& dependencies)
{
    // Needs at least one module; OrderModules returns early for lists shorter than two.
    std::vector<int> order{modules.front()};
    for (size_t k = 1; k < modules.size(); ++k) {
        const int module = modules[k];
        long remembered = -1;
        long place = -1;
        for (size_t j = 0; j < order.size() && place < 0; ++j) {
            // A reader found at j is only remembered, and one more entry is looked at: if the
            // module reads from that one, it goes after it instead. With order {A, B} and a module
            // M that feeds A and reads B, M lands at 2. A then precedes its writer M, so the check
            // fails and the selection gives B, M, A.
            if (reads(dependencies, module, order[j]))
                place = static_cast<long>(j) + 1;
            else if (remembered >= 0)
                place = remembered;
            else if (reads(dependencies, order[j], module))
                remembered = static_cast<long>(j);
        }
        // Reached when the reader was the last entry, or when nothing in the order is connected to
        // the module.
        if (place < 0)
            place = remembered >= 0 ? remembered : 0;
        order.insert(order.begin() + place, module);
    }
    return order;
}

// Entry i must run after entry j when the module of i reads from that of j.
bool mustFollow(const std::vector<ModuleDependency>& dependencies, int reader, int writer)
{
    // A module that reads its own output is not held back by itself and does not count as a cycle.
    return reader != writer && reads(dependencies, reader, writer);
}

bool respectsEveryDependency(const std::vector<int>& order, const std::vector<ModuleDependency>& dependencies)
{
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (mustFollow(dependencies, order[i], order[j]))
                return false;
    return true;
}

}  // namespace

bool OrderModules(std::vector<int>& modules, const std::vector<ModuleDependency>& dependencies)
{
    if (modules.size() < 2)
        return true;
    // Example: modules 1, 2, 3, where 3 reads from both others. The walk gives {2}-first order 2,
    // 1 and then puts 3 after 2, giving 2, 3, 1. The check fails as 3 reads from 1, and the
    // selection below yields 2, 1, 3.
    std::vector<int> walked = insertionOrder(modules, dependencies);
    if (respectsEveryDependency(walked, dependencies)) {
        modules = std::move(walked);
        return true;
    }

    // Repeatedly take the earliest entry of the walk's order whose writers
    // have all run; when none is free, the rest holds a cycle.
    const size_t count = walked.size();
    std::vector<bool> placed(count, false);
    std::vector<int> ordered;
    ordered.reserve(count);
    bool acyclic = true;
    while (ordered.size() < count) {
        size_t next = count;
        // Restarting at the front for each pick is what keeps the walk's order among free entries.
        for (size_t i = 0; i < count && next == count; ++i) {
            if (placed[i])
                continue;
            bool free = true;
            for (size_t j = 0; j < count && free; ++j)
                free = placed[j] || !mustFollow(dependencies, walked[i], walked[j]);
            if (free)
                next = i;
        }
        if (next == count) {
            acyclic = false;
            // An unplaced entry surely exists, since fewer than count have been taken. If 1 and 2
            // read from each other, 1 is forced first, and modules still receives the full list 1,
            // 2 along with the false result.
            next = static_cast<size_t>(std::find(placed.begin(), placed.end(), false) - placed.begin());
        }
        placed[next] = true;
        ordered.push_back(walked[next]);
    }
    modules = std::move(ordered);
    return acyclic;
}
