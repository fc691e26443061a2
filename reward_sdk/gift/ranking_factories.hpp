#pragma once
// Template types of the ranking list: "RankingListUI" (the screen) and "RankingListItem" (a row).
namespace platform {
class ComponentRegistry;
}

void registerRankingListComponents(platform::ComponentRegistry& registry);
