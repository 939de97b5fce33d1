/*
 * Checks OrderModules, which reorders a list of module ids in place so that writers run before
 * their readers. Random graphs, a cycle and a module that reads itself go in as ModuleDependency
 * pairs, reader first and writer second, and the tests then look at the returned flag and the
 * reordered list.
 */
#include "ModuleOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// An id that is absent yields order.size(), past every real position. A lost reader would still
// pass ASSERT_LT, which is why the sorted lists are compared first.
size_t positionOf(const std::vector<int>& order, int mid)
{
    return static_cast<size_t>(std::find(order.begin(), order.end(), mid) - order.begin());
}

// Any acyclic set of connections, given in any order: every writer runs
// before each of its readers, and every module appears once.
TEST(ModuleOrder, RandomAcyclicGraphsRunWritersFirst)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        const int count = 1 + static_cast<int>(random() % 8);
        std::vector<int> rank(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            rank[static_cast<size_t>(i)] = i + 1;
        std::shuffle(rank.begin(), rank.end(), random);  // the hidden data-flow order
        std::vector<ModuleDependency> dependencies;
        // Links run only from an earlier rank entry to a later one, so no cycle can arise: with
        // rank {3, 1, 2}, module 3 may feed 1 or 2, never the reverse.
        for (int w = 0; w < count; ++w)
            for (int r = w + 1; r < count; ++r)
                if (random() % 3 == 0)
                    dependencies.push_back({rank[static_cast<size_t>(r)], rank[static_cast<size_t>(w)]});

        std::vector<int> modules = rank;
        std::shuffle(modules.begin(), modules.end(), random);
        const std::vector<int> given = modules;
        ASSERT_TRUE(OrderModules(modules, dependencies));

        std::vector<int> a = modules, b = given;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(b, a);
        for (const ModuleDependency& d : dependencies)
            ASSERT_LT(positionOf(modules, d.writer), positionOf(modules, d.reader))
                << "round " << round << ": " << d.writer << " feeds " << d.reader;
    }
}

TEST(ModuleOrder, CycleIsReportedAndEveryModuleKept)
{
    std::vector<int> modules{1, 2, 3};
    EXPECT_FALSE(OrderModules(modules, {{2, 1}, {3, 2}, {1, 3}}));
    std::sort(modules.begin(), modules.end());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), modules);
}

TEST(ModuleOrder, ModuleReadingItselfIsNoCycle)
{
    std::vector<int> modules{1, 2};
    EXPECT_TRUE(OrderModules(modules, {{1, 1}, {1, 2}}));
    EXPECT_EQ((std::vector<int>{2, 1}), modules);
}

}  // namespace
