// The fuzz targets the replay program knows, each by its entry points under names of its own.
#pragma once

#include <cstddef>
#include <cstdint>

struct ReplayTarget {
    const char *name;
    int (*initialize)(int *argc, char ***argv); // null: the target has none
    int (*testOneInput)(const std::uint8_t *data, std::size_t size);
};

extern const ReplayTarget replayTargets[];
extern const std::size_t replayTargetCount;
