#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/random.hpp"

struct M_List {
    // Each position in turn swaps with a position drawn from the whole list.
    template <class T>
    static void Shuffle(std::vector<T>& list, platform::Random& random) {
        const int n = int(list.size());
        for (int i = 0; i < n; ++i) {
            const int j = random.range(0, n);
            if (j != i) std::swap(list[std::size_t(i)], list[std::size_t(j)]);
        }
    }
};
